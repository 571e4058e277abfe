/*
 * Keeps a log of events in which each entry carries a SHA-256 hash over its own fields and the
 * hash before it, so the chain can be checked by computing it again. The table lies in a file of
 * its own, attached beside the main file, or in the server's database. A write prepares the table,
 * then, inside a transaction, reads the last entry, chains the new one to it and inserts it.
 * Reading and checking treat a trail not yet written as empty. The rest turns entries into CSV or
 * Persian text and digests files.
 */
#include "storage/audit_trail.h"

#include "common/bidi.h"
#include "storage/database.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <pwd.h>
#include <sodium.h>
#include <unistd.h>

namespace velor {

namespace {

// The name the trail file is attached under; it qualifies the table in SQL, as in trail.audit.
const QString kSchema = QStringLiteral("trail");
constexpr size_t kFileDigestBytes = 32;
// The key of the server's advisory lock on the trail's tail ("VELORAUD" as a number).
constexpr qint64 kServerTrailLock = 0x56454c4f52415544;

// The key is what an entry stores and what its hash covers, so a renamed key would no longer match
// entries already written. The Persian text is for display and can change freely.
struct EventName {
    AuditEvent event;
    const char* key;
    const char* persian;
};

const EventName kEvents[] = {
    {AuditEvent::Registered, "registered", "ثبت آزمودني"},
    {AuditEvent::ParticularsChanged, "particulars-changed", "تغيير مشخصات"},
    {AuditEvent::AnswersStored, "answers-stored", "ذخيره پاسخ ها"},
    {AuditEvent::FinalScoresWritten, "final-scores", "ذخيره نمره هاي نهايي"},
    {AuditEvent::InterpretationSaved, "interpretation-saved", "ذخيره تفسير"},
    {AuditEvent::Deleted, "deleted", "حذف آزمودني"},
    {AuditEvent::BackupRestored, "backup-restored", "بازگرداني پشتيبان"},
    {AuditEvent::MigratedToServer, "migrated-to-server", "انتقال به سرور"},
};

const struct {
    AnswerWay way;
    const char* key;
    const char* persian;
} kWays[] = {
    {AnswerWay::OnScreenTest, "on-screen-test", "آزمون روي صفحه"}, {AnswerWay::AnswerSheet, "answer-sheet", "پاسخنامه"},
    {AnswerWay::AnswerFile, "answer-file", "فايل پاسخ"},           {AnswerWay::Workbook, "workbook", "فايل اكسل"},
    {AnswerWay::CommandLine, "command-line", "خط فرمان"},
};

// Who and where: the same for every entry of the process, so read once.
const QString& account()
{
    // The effective user's name from the password database comes first; the USER variable, which
    // the environment can set to anything, is the fallback when there is no such record.
    static const QString name = [] {
        if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
            return QString::fromLocal8Bit(pw->pw_name);
        return QString::fromLocal8Bit(qgetenv("USER"));
    }();
    return name;
}

const QString& host()
{
    static const QString name = QSysInfo::machineHostName();
    return name;
}

// Where the trail is: the attached file's table, or the server's.
QString table(const Database& db)
{
    return db.isServer() ? QStringLiteral("\"audit\"") : kSchema + QStringLiteral(".audit");
}

// The order is a contract: entryAt reads the columns by position, and append binds its values in
// the same order.
const char kColumns[] = "\"Seq\", \"Time\", \"Account\", \"Host\", \"Code\", \"Event\", \"Details\", \"Hash\"";

QString fileTableSql()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1.audit (\"Seq\" INTEGER PRIMARY KEY, \"Time\" TEXT, "
                          "\"Account\" TEXT, \"Host\" TEXT, \"Code\" TEXT, \"Event\" TEXT, \"Details\" TEXT, "
                          "\"Hash\" TEXT)")
        .arg(kSchema);
}

QString trailPathOf(const Database& db)
{
    return QFileInfo(db.path()).dir().filePath(kAuditFile);
}

// NULL gives a null string. It hashes like an empty one, since both have zero bytes.
QString text(const QSqlQuery& q, int i)
{
    const QVariant v = q.value(i);
    return v.isNull() ? QString() : v.toString();
}

AuditEntry entryAt(const QSqlQuery& q)
{
    AuditEntry e;
    e.sequence = q.value(0).toLongLong();
    e.time = text(q, 1);
    e.account = text(q, 2);
    e.host = text(q, 3);
    e.code = text(q, 4);
    e.event = text(q, 5);
    e.details = text(q, 6);
    e.hash = text(q, 7);
    return e;
}

// Returns false so that a caller can report and leave in one statement; the error pointer may be
// null.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

QString unreadable(const QString& reason)
{
    return QStringLiteral("دفتر رويدادها خوانده نشد:\n%1").arg(reason);
}

// False when the trail has never been written here (no file beside the main file, no table on the
// server): an empty history, not a failure.
bool trailExists(Database& db)
{
    if (db.isServer())
        return db.hasTable(QStringLiteral("audit"));
    // An attached trail counts as existing without a look at the disk.
    return db.isAttached(kSchema) || QFileInfo::exists(trailPathOf(db));
}

} // namespace

QString auditEventKey(AuditEvent event)
{
    for (const EventName& e : kEvents) {
        if (e.event == event)
            return QString::fromLatin1(e.key);
    }
    return QString();
}

std::optional<AuditEvent> auditEventFromKey(const QString& key)
{
    for (const EventName& e : kEvents) {
        if (key == QLatin1String(e.key))
            return e.event;
    }
    return std::nullopt;
}

QString answerWayKey(AnswerWay way)
{
    for (const auto& w : kWays) {
        if (w.way == way)
            return QString::fromLatin1(w.key);
    }
    return QString();
}

// The field "ab" goes in as "2:ab", so "ab", "c" gives "2:ab1:c" while "a", "bc" gives "1:a2:bc".
// Lengths are in UTF-8 bytes, not characters. The entry's own hash is left out, as it is the
// result. The order and form of the fields are fixed by the trails already written: with any
// change here, those would fail the check.
QString auditHash(const QString& previous, const AuditEntry& entry)
{
    // Every field with its length first, so no two different entries give the same bytes.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&](const QString& field) {
        const QByteArray bytes = field.toUtf8();
        hash.addData(QByteArray::number(bytes.size()));
        hash.addData(QByteArrayView(":", 1));
        hash.addData(bytes);
    };
    add(previous);
    add(QString::number(entry.sequence));
    add(entry.time);
    add(entry.account);
    add(entry.host);
    add(entry.code);
    add(entry.event);
    add(entry.details);
    return QString::fromLatin1(hash.result().toHex());
}

QString auditFailureMessage(const QString& reason)
{
    return QStringLiteral("رويداد در دفتر رويدادها ثبت نشد، پس تغيير هم ذخيره نشد:\n%1").arg(reason);
}

// Seq has no default on the server: append supplies the number, because the hash covers it and it
// must be known before the insert.
QStringList serverAuditTableSql()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS \"audit\" (\"Seq\" BIGINT PRIMARY KEY, \"Time\" TEXT, "
                           "\"Account\" TEXT, \"Host\" TEXT, \"Code\" TEXT, \"Event\" TEXT, \"Details\" TEXT, "
                           "\"Hash\" TEXT)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS \"audit_Code\" ON \"audit\" (\"Code\", \"Seq\")")};
}

bool prepareAuditTrail(Database& db, QString* error)
{
    // In PostgreSQL a failed statement spoils the whole transaction, so inside an open one the
    // table is not created here. True therefore does not promise that the table exists; a missing
    // one shows up when the tail is read.
    if (db.isServer()) {
        if (db.hasTable(QStringLiteral("audit")))
            return true;
        // The account may not create tables; then the statement fails and the first entry says why.
        if (db.inTransaction())
            return true;
        for (const QString& sql : serverAuditTableSql())
            db.exec(sql);
        db.forgetSchema();
        return true;
    }
    // Once attached under this name, the file has been through the creation below, so repeated
    // calls cost nothing more.
    if (db.isAttached(kSchema))
        return true;
    QString reason;
    // The steps stop at the first failure. Only attach fills in the reason; when it is empty, the
    // text comes from the connection's last error.
    if (!db.attach(trailPathOf(db), kSchema, &reason) || !db.exec(fileTableSql()) ||
        !db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1.audit_Code ON audit (\"Code\")").arg(kSchema)))
        return fail(error, auditFailureMessage(reason.isEmpty() ? db.lastError() : reason));
    return true;
}

AuditWriter::AuditWriter(Database& db) : m_db(db), m_account(account()), m_host(host()) {}

// Finds the entry the next one must follow. The server lock is bound to the transaction, so the
// remembered tail holds only until that ends; a writer kept longer could chain onto an entry that
// is no longer the last.
bool AuditWriter::readTail(QString* error)
{
    // On the server, appenders of other workstations wait here until this transaction ends, so no two
    // chain onto the same entry; readers are not held up. An advisory lock asks no table privilege.
    if (m_db.isServer() && !m_db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kServerTrailLock)))
        return fail(error, auditFailureMessage(m_db.failureText()));
    QSqlQuery q(m_db.handle());
    // Read after the lock is taken: in the other order, another workstation could append between
    // the two steps and both would use the same number.
    if (!q.exec(QStringLiteral("SELECT \"Seq\", \"Hash\" FROM %1 ORDER BY \"Seq\" DESC LIMIT 1").arg(table(m_db))))
        return fail(error, auditFailureMessage(q.lastError().text()));
    if (q.next()) {
        m_last = q.value(0).toLongLong();
        m_lastHash = text(q, 1);
    }
    // An empty table also counts as read, and leaves the number and hash as they were.
    m_tailRead = true;
    return true;
}

// Only the first append reads the tail; later ones chain in memory, so a batch of entries costs
// one insert each.
bool AuditWriter::append(const QString& code, AuditEvent event, const QJsonObject& details, QString* error)
{
    if (!m_tailRead && !readTail(error))
        return false;
    AuditEntry e;
    e.sequence = m_last + 1;
    // UTC in one fixed layout, so times from workstations in different zones can be compared.
    e.time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    e.account = m_account;
    e.host = m_host;
    // An event of no one examinee stores the empty text, not NULL.
    e.code = code.isNull() ? QStringLiteral("") : code;
    e.event = auditEventKey(event);
    // The hash covers this exact text. Details parsed and written out again with other spacing
    // would no longer match.
    e.details = QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact));
    // Computed last, when every field it covers has its final value.
    e.hash = auditHash(m_lastHash, e);
    if (!m_db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                       .arg(table(m_db), QLatin1String(kColumns)),
                   {e.sequence, e.time, e.account, e.host, e.code, e.event, e.details, e.hash}))
        return fail(error, auditFailureMessage(m_db.failureText()));
    // Moved on only after the insert succeeded, so a failed append does not leave a gap in the
    // numbers.
    m_last = e.sequence;
    m_lastHash = e.hash;
    return true;
}

// For a caller that has already prepared the trail and holds a transaction of its own, so that the
// change and its entry are stored or dropped together. On the server, without an open transaction
// the lock would end with its own statement.
bool appendAuditEntry(Database& db, const QString& code, AuditEvent event, const QJsonObject& details, QString* error)
{
    AuditWriter writer(db);
    return writer.append(code, event, details, error);
}

// For an event with no surrounding transaction. The trail is prepared before the transaction
// opens, because on the server prepareAuditTrail skips creating the table inside one.
bool recordAuditEvent(Database& db, const QString& code, AuditEvent event, const QJsonObject& details, QString* error)
{
    if (!prepareAuditTrail(db, error))
        return false;
    Transaction transaction(db);
    if (!transaction.isOpen())
        return fail(error, auditFailureMessage(db.failureText()));
    if (!appendAuditEntry(db, code, event, details, error))
        return false;
    return transaction.commit() || fail(error, auditFailureMessage(db.failureText()));
}

// No value means the read failed; an empty list means that nothing matched or no trail exists yet.
std::optional<std::vector<AuditEntry>> readAuditTrail(Database& db, const AuditQuery& query, QString* error)
{
    std::vector<AuditEntry> entries;
    if (!trailExists(db))
        return entries;
    // Attaches the trail file if this connection has not done so; on the server the table is
    // already known to exist.
    if (!db.isServer() && !prepareAuditTrail(db, error))
        return std::nullopt;
    QStringList where;
    QVariantList values;
    // A batch entry has no code of its own. With its quotes, "12" is not found inside "112" or
    // "123". The three values are added in the order of their placeholders.
    if (!query.code.isEmpty()) {
        // A batch names its codes in its details; codes are digits, so the quoted code is exact.
        where << QStringLiteral("(\"Code\" = ? OR (COALESCE(\"Code\", '') = '' AND \"Event\" = ? AND %1))")
                     .arg(db.isServer() ? QStringLiteral("strpos(\"Details\", ?) > 0")
                                        : QStringLiteral("instr(\"Details\", ?) > 0"));
        values << query.code << auditEventKey(AuditEvent::FinalScoresWritten) << (u'"' + query.code + u'"');
    }
    if (query.since) {
        where << QStringLiteral("\"Time\" >= ?");
        values << query.since->toString(Qt::ISODate);
    }
    QSqlQuery q(db.handle());
    // The rows are read once from first to last, so the query need not keep those already passed.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY \"Seq\"%4")
                  .arg(QLatin1String(kColumns), table(db),
                       where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
                       query.newestFirst ? QStringLiteral(" DESC") : QString()));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        fail(error, unreadable(q.lastError().text()));
        return std::nullopt;
    }
    while (q.next())
        entries.push_back(entryAt(q));
    return entries;
}

// Walks the trail from entry 1, recomputing each hash from the stored fields and the stored hash
// before it, and stops at the first entry that does not fit. No value means the trail could not be
// read, which is different from a verdict that it is broken.
std::optional<AuditVerdict> verifyAuditTrail(Database& db, QString* error)
{
    AuditVerdict verdict;
    if (!trailExists(db))
        return verdict;
    if (!db.isServer() && !prepareAuditTrail(db, error))
        return std::nullopt;
    QSqlQuery q(db.handle());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"Seq\"").arg(QLatin1String(kColumns), table(db)))) {
        fail(error, unreadable(q.lastError().text()));
        return std::nullopt;
    }
    // The first entry must be number 1 and is chained onto the empty text.
    QString previous;
    qint64 expected = 1;
    while (q.next()) {
        const AuditEntry e = entryAt(q);
        ++verdict.entries;
        QString reason;
        // The number is checked before the hash, so a gap is reported as such: with 1, 2, 4, entry
        // 4 arrives where 3 is expected. An entry altered together with its own hash still shows
        // at the next one, whose hash was made over the old value.
        if (e.sequence != expected)
            reason = QStringLiteral("شماره رويداد %1 است، ولي %2 بايد باشد: رويدادي حذف يا جابه جا شده است.")
                         .arg(e.sequence)
                         .arg(expected);
        else if (e.hash != auditHash(previous, e))
            reason = QStringLiteral("رويداد %1 با زنجيره نمي خواند: خود آن يا رويدادي پيش از آن تغيير كرده است.")
                         .arg(e.sequence);
        if (!reason.isEmpty()) {
            // The count includes the bad entry, while lastHash stays that of the last good one.
            verdict.ok = false;
            verdict.firstBad = e.sequence;
            verdict.reason = reason;
            return verdict;
        }
        previous = e.hash;
        verdict.lastHash = e.hash;
        ++expected;
    }
    return verdict;
}

QByteArray auditCsv(const std::vector<AuditEntry>& entries)
{
    // Every text field is quoted and inner quotes are doubled, so the commas and quotes of the
    // JSON details stay in one column: a"b becomes "a""b".
    const auto field = [](const QString& value) {
        QString quoted = value;
        quoted.replace(u'"', QStringLiteral("\"\""));
        return u'"' + quoted + u'"';
    };
    QString out = QStringLiteral("Seq,Time,Account,Host,Code,Event,Details,Hash\r\n");
    for (const AuditEntry& e : entries) {
        out += QString::number(e.sequence) + u',' + field(e.time) + u',' + field(e.account) + u',' + field(e.host) +
               u',' + field(e.code) + u',' + field(e.event) + u',' + field(e.details) + u',' + field(e.hash) +
               QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

// An unknown key is shown as it is, so the entry still says something.
QString auditEventName(const QString& eventKey)
{
    for (const EventName& e : kEvents) {
        if (eventKey == QLatin1String(e.key))
            return QString::fromUtf8(e.persian);
    }
    return eventKey;
}

namespace {

QString wayName(const QString& key)
{
    for (const auto& w : kWays) {
        if (key == QLatin1String(w.key))
            return QString::fromUtf8(w.persian);
    }
    return key;
}

// The Persian caption of a stored field, as the windows show it; other names as they are.
QString fieldCaption(const QString& column)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("Code"), QStringLiteral("کد")},
        {QStringLiteral("FName"), QStringLiteral("نام")},
        {QStringLiteral("LName"), QStringLiteral("نام خانوادگي")},
        {QStringLiteral("Jens"), QStringLiteral("جنس")},
        {QStringLiteral("Sen"), QStringLiteral("سن")},
        {QStringLiteral("Taahol"), QStringLiteral("وضعيت تاهل")},
        {QStringLiteral("Tahsil"), QStringLiteral("ميزان تحصيلات")},
        {QStringLiteral("admition"), QStringLiteral("وضعيت بستري")},
        {QStringLiteral("Group"), QStringLiteral("گروه")},
        {QStringLiteral("Date"), QStringLiteral("تاريخ")},
        {QStringLiteral("Time"), QStringLiteral("ساعت")},
    };
    return captions.value(column, column);
}

// «old» ← «new» pairs of a list of changes.
QString changesText(const QJsonArray& changes, const QString& nameKey)
{
    // The member named by nameKey says what changed: "field" for particulars, "item" for answers.
    // It goes through a variant because toString on a JSON number gives an empty text.
    QStringList parts;
    for (const QJsonValue& v : changes) {
        const QJsonObject c = v.toObject();
        // All three texts are put in by one arg call, so a "%2" typed into a value is not taken
        // for a placeholder.
        parts << QStringLiteral("%1: «%2» ← «%3»")
                     .arg(fieldCaption(c.value(nameKey).toVariant().toString()),
                          bidiIsolated(c.value(QStringLiteral("old")).toString()),
                          bidiIsolated(c.value(QStringLiteral("new")).toString()));
    }
    return parts.join(QStringLiteral("، "));
}

// "caption: value" for each field that holds something.
QString particularsText(const QJsonObject& particulars)
{
    QStringList parts;
    // A JSON object is walked in the order of its keys, so the parts follow the stored names and
    // not the order of the captions.
    for (auto it = particulars.begin(); it != particulars.end(); ++it) {
        const QString value = it.value().toString();
        if (!value.isEmpty())
            parts << QStringLiteral("%1: %2").arg(fieldCaption(it.key()), bidiIsolated(value));
    }
    return parts.join(QStringLiteral("، "));
}

} // namespace

QString auditDetailsText(const AuditEntry& entry)
{
    // Details that are not valid JSON give an empty object, and the lookups below then fall back
    // to empty texts and zeros.
    const QJsonObject d = QJsonDocument::fromJson(entry.details.toUtf8()).object();
    switch (auditEventFromKey(entry.event).value_or(AuditEvent::Registered)) {
    case AuditEvent::Registered:
    case AuditEvent::Deleted:
        return particularsText(d.value(QStringLiteral("particulars")).toObject());
    case AuditEvent::ParticularsChanged:
        return changesText(d.value(QStringLiteral("changes")).toArray(), QStringLiteral("field"));
    case AuditEvent::AnswersStored: {
        const QJsonArray changes = d.value(QStringLiteral("changes")).toArray();
        QString text = QStringLiteral("از راه %1؛ %2 پرسش تغيير كرد")
                           .arg(wayName(d.value(QStringLiteral("way")).toString()))
                           .arg(changes.size());
        if (d.value(QStringLiteral("double-keyed")).toBool())
            text += QStringLiteral("؛ دوبار وارد شده");
        return text + QStringLiteral(": ") + changesText(changes, QStringLiteral("item"));
    }
    case AuditEvent::FinalScoresWritten:
        // A batch shows only how many examinees it covered; a single scoring lists its scores.
        if (d.value(QStringLiteral("mode")).toString() == u"batch")
            return QStringLiteral("نمره گذاري گروهي؛ %1 آزمودني")
                .arg(d.value(QStringLiteral("codes")).toArray().size());
        return QStringLiteral("نمره گذاري تكي: ") + particularsText(d.value(QStringLiteral("scores")).toObject());
    case AuditEvent::InterpretationSaved:
        // The first 16 of the 64 hex digits are enough to compare by eye; the entry keeps the full
        // digest.
        return QStringLiteral("%1 نويسه؛ چكيده %2")
            .arg(d.value(QStringLiteral("length")).toInt())
            .arg(d.value(QStringLiteral("sha256")).toString().left(16));
    // The size goes through a variant to 64 bits, since toInt would give 0 for a file of 3 GB.
    case AuditEvent::BackupRestored:
    case AuditEvent::MigratedToServer:
        return QStringLiteral("%1، %2 بايت؛ چكيده %3")
            .arg(bidiIsolated(d.value(QStringLiteral("file")).toString()))
            .arg(d.value(QStringLiteral("size")).toVariant().toLongLong())
            .arg(d.value(QStringLiteral("blake2b")).toString().left(16));
    }
    return entry.details;
}

// Gives 64 hex digits, or an empty text when the file cannot be opened or read or the library
// fails to start. An empty file still has a digest.
QString fileDigest(const QString& path)
{
    QFile file(path);
    // sodium_init returns 1 when the library is already running, so only a negative result is a
    // failure.
    if (!file.open(QIODevice::ReadOnly) || sodium_init() < 0)
        return QString();
    // BLAKE2b: a backup of hundreds of megabytes is digested in a fraction of the time SHA-256 takes.
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, kFileDigestBytes);
    // Read in blocks of 1 MiB, so memory use does not grow with the file.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(block.data(), block.size());
        // A read error gives no digest at all; treating it like the end of the file would pass off
        // the digest of a part as that of the whole.
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block.constData()),
                                  static_cast<unsigned long long>(n));
    }
    unsigned char digest[kFileDigestBytes];
    crypto_generichash_final(&state, digest, sizeof digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

} // namespace velor
