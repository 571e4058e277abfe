#include "widgetkit/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velor::widgetkit {

namespace {

// Qt 6 asks for the names of file types ("Folder", "%1 File", "Drive" ...) under a context that its
// Persian translation still files under the file dialog's; this looks them up there, so the file
// dialog's type column speaks Persian too.
class FileTypeNames : public QTranslator {
public:
    FileTypeNames(const QTranslator& qt, QObject* parent) : QTranslator(parent), m_qt(qt) {}

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*, int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        return m_qt.translate("QFileDialog", sourceText, nullptr, n);
    }

private:
    const QTranslator& m_qt;
};

} // namespace

bool installQtTranslations()
{
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* candidate = new QTranslator(QCoreApplication::instance());
    if (!candidate->load(QStringLiteral("qtbase_fa"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete candidate;
        return false;
    }
    QCoreApplication::installTranslator(candidate);
    QCoreApplication::installTranslator(new FileTypeNames(*candidate, QCoreApplication::instance()));
    translator = candidate;
    return true;
}

} // namespace velor::widgetkit
