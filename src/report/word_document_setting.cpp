/*
 * Keeps the Word document's location as one line of UTF-8 text, and because a blank line counts as
 * no setting, storing an empty path brings the default back.
 */
#include "report/word_document_setting.h"

#include "storage/program_folder.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace velor::report {

namespace {

const QString kSettingFile = QStringLiteral("word-document.txt");

} // namespace

QString defaultWordDocumentPath()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation() returns an empty string when the system can name no documents folder.
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("velor.docx"));
}

QString wordDocumentPath(const QString& folder)
{
    QFile file(programPath(folder, kSettingFile));
    if (file.open(QIODevice::ReadOnly)) {
        const QString path = QString::fromUtf8(file.readLine()).trimmed();
        if (!path.isEmpty())
            return path;
    }
    return defaultWordDocumentPath();
}

bool setWordDocumentPath(const QString& folder, const QString& path, QString* error)
{
    QSaveFile file(programPath(folder, kSettingFile));
    // QSaveFile writes to a temporary file until commit(), so a failure at any of these steps
    // leaves the previous setting in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(path.trimmed().toUtf8() + "\n") < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace velor::report
