#include "isolation/outside_file.h"

#include "storage/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velor::isolation {

namespace {

const char* outcomeName(ReadResult::Outcome outcome)
{
    switch (outcome) {
    case ReadResult::Outcome::Read:
        return "read";
    case ReadResult::Outcome::WrongMarker:
        return "wrong-marker";
    case ReadResult::Outcome::Refused:
        return "refused";
    case ReadResult::Outcome::Failed:
        break;
    }
    return "failed";
}

} // namespace

QString kindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Workbook:
        return QStringLiteral("workbook");
    case FileKind::AnswerFile:
        return QStringLiteral("answer-file");
    case FileKind::Backup:
        break;
    }
    return QStringLiteral("backup");
}

bool kindFromName(const QString& name, FileKind* kind)
{
    for (FileKind k : {FileKind::Workbook, FileKind::AnswerFile, FileKind::Backup}) {
        if (kindName(k) == name) {
            *kind = k;
            return true;
        }
    }
    return false;
}

bool guessKind(const QString& path, FileKind* kind)
{
    QFile file(path);
    QByteArray magic;
    if (openRegularFile(file, QIODevice::ReadOnly, nullptr))
        magic = file.read(16);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (magic.startsWith("PK\x03\x04") || magic.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
        *kind = FileKind::Workbook;
        return true;
    }
    if (suffix == u"xlsx" || suffix == u"xls") {
        *kind = FileKind::Workbook;
        return true;
    }
    if (suffix == u"mdbb" || suffix == u"mdb") {
        *kind = FileKind::Backup;
        return true;
    }
    if (suffix == u"velor" || magic.startsWith("SQLite format 3")) {
        *kind = FileKind::AnswerFile;
        return true;
    }
    return false;
}

QByteArray ReadResult::toJson() const
{
    QJsonObject object{{"outcome", QLatin1String(outcomeName(outcome))}, {"reason", reason}, {"detail", detail}};
    if (outcome == Outcome::Read) {
        QJsonArray list;
        for (const QString& a : answers)
            list.append(a);
        object.insert("answers", list);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

bool ReadResult::fromJson(const QByteArray& json, ReadResult* result)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QString outcome = object.value("outcome").toString();
    ReadResult read;
    bool known = false;
    for (Outcome o : {Outcome::Read, Outcome::WrongMarker, Outcome::Refused, Outcome::Failed}) {
        if (outcome == QLatin1String(outcomeName(o))) {
            read.outcome = o;
            known = true;
        }
    }
    if (!known)
        return false;
    read.reason = object.value("reason").toString();
    read.detail = object.value("detail").toString();
    if (read.outcome == Outcome::Read && object.contains("answers")) {
        const QJsonArray list = object.value("answers").toArray();
        if (list.size() != qsizetype(read.answers.size()))
            return false;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list[i].isString() || !answers::isStoredAnswer(list[i].toString()))
                return false;
            read.answers[size_t(i)] = list[i].toString();
        }
    }
    *result = read;
    return true;
}

ReaderLimits ReaderLimits::forKind(FileKind kind)
{
    // Setting: an answer file or workbook is read in milliseconds; a backup of many thousand
    // examinees needs its quick check, which takes seconds.
    if (kind == FileKind::Backup)
        return {60, 90'000, 512LL << 20, 1 << 20};
    return {4, 8'000, 512LL << 20, 16 << 20};
}

capture::WorkbookImport toWorkbookImport(const ReadResult& result)
{
    capture::WorkbookImport import;
    import.detail = result.detail;
    switch (result.outcome) {
    case ReadResult::Outcome::Read:
        import.outcome = capture::WorkbookImport::Outcome::Read;
        import.answers = result.answers;
        break;
    case ReadResult::Outcome::WrongMarker:
        import.outcome = capture::WorkbookImport::Outcome::WrongMarker;
        break;
    case ReadResult::Outcome::Refused:
    case ReadResult::Outcome::Failed:
        import.outcome = capture::WorkbookImport::Outcome::Unreadable;
        break;
    }
    return import;
}

capture::AnswerFileRead toAnswerFileRead(const ReadResult& result)
{
    capture::AnswerFileRead read;
    read.ok = result.ok();
    read.reason = result.ok() ? QString() : result.reason;
    if (read.ok)
        read.answers = result.answers;
    else if (read.reason.isEmpty())
        read.reason = QStringLiteral("فايل انتخاب شده فايل پاسخ آزمودني نيست.");
    return read;
}

QString toBackupReason(const ReadResult& result)
{
    if (result.ok())
        return QString();
    return result.reason.isEmpty() ? QStringLiteral("فايل خوانده نمي شود") : result.reason;
}

} // namespace velor::isolation
