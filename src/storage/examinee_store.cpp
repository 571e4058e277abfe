/*
 * Reads, registers, corrects, scores and deletes one examinee at a time, whose data lies in one
 * row each of IDE, Answer, B2 and nahaee found by code. A recorded write runs in a fixed order:
 * trailReady() first, then the Transaction, the lookup of the row, the change, its audit entry
 * through record(), and the commit last, so the entry belongs to the same commit as the change.
 * Where a code has several rows in a table, the first by row key is the one read and written.
 * Helpers return false after leaving the reason in the database's last error and in *error, so
 * callers just pass the false on.
 */
#include "storage/examinee_store.h"

#include "storage/database.h"

#include "common/blanks.h"
#include "storage/answer_encoding.h"
#include "storage/audit_trail.h"
#include "storage/field_limits.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace velor {

namespace {

// A NULL column comes back as a null QString, which Qt compares equal to an empty one. A field
// that goes from NULL to "" is therefore no change for the comparisons that decide what the trail
// records.
QString textAt(const QSqlQuery& q, int index)
{
    const QVariant v = q.value(index);
    return v.isNull() ? QString() : v.toString();
}

// Fills the record by position alone, so the column order of examineeSelectSql() must match
// ideFields(): with its 11 fields, they take columns 0 to 10, item 1 is read from column 11 and
// item 175 from column 185.
void readRecord(const QSqlQuery& q, ExamineeRecord* record)
{
    const QList<IdeField>& fields = ideFields();
    for (int i = 0; i < fields.size(); ++i)
        record->person.*fields[i].member = textAt(q, i);
    for (int i = 0; i < answers::kItemCount; ++i)
        record->answers[size_t(i)] = textAt(q, int(fields.size()) + i);
}

} // namespace

// The result is empty both when the code has no examinee and when the query fails, so callers that
// must tell the two apart look the row up with findFirstRow() as well.
std::optional<ExamineeRecord> loadExaminee(Database& main, const QString& code)
{
    QSqlQuery q(main.handle());
    q.setForwardOnly(true);
    q.prepare(examineeSelectSql(main, QStringLiteral(" WHERE i.\"Code\" = ?")) + QStringLiteral(" LIMIT 1"));
    q.addBindValue(code);
    if (!q.exec() || !q.next())
        return std::nullopt;
    ExamineeRecord record;
    readRecord(q, &record);
    return record;
}

namespace {

// For a reason known here rather than reported by the database. It always returns false, so a
// caller can report and leave in one return statement.
bool failWith(Database& db, const QString& reason, QString* error)
{
    db.setLastError(reason);
    if (error)
        *error = reason;
    return false;
}

// The program never stores more than a field holds (storage/field_limits.h).
bool tooLong(Database& db, const QString& column, const QString& text, QString* error)
{
    // A limit of zero or less means the column has none. The size counts UTF-16 units, and a text
    // exactly at the limit passes: with a limit of 20, a text of 20 is stored and one of 21 is
    // refused.
    const int chars = limits::fieldChars(QStringLiteral("IDE"), column);
    if (chars <= 0 || text.size() <= chars)
        return false;
    failWith(db, QStringLiteral("متن %1 بيش از %2 حرف است و ذخيره نشد.").arg(column).arg(chars), error);
    return true;
}

// For a failure the database object already knows about. It reads failureText(), so a reason found
// in a QSqlQuery must first go through failWith(), as findFirstRow() does, and the text in *error
// is then replaced by the database's own wording.
bool failed(Database& db, QString* error)
{
    if (error)
        *error = db.failureText();
    return false;
}

// A run of items held by one table. Both ends are inclusive and item numbers start at 1, so an
// item's place in an AnswerSet is its number minus 1.
struct ItemRange {
    QString table;
    int first;
    int last;
};

// Together the two ranges cover items 1 to kItemCount without gap or overlap; storeAnswers()
// relies on this to write each answer exactly once.
const ItemRange kRanges[] = {
    {QStringLiteral("Answer"), 1, answers::kLastAnswerTableItem},
    {QStringLiteral("B2"), answers::kLastAnswerTableItem + 1, answers::kItemCount},
};

// The rowid of the first row of the code in table; 0 when it has none.
bool findFirstRow(Database& main, const QString& table, const QString& code, qint64* rowid, QString* error)
{
    QSqlQuery find(main.handle());
    find.prepare(QStringLiteral("SELECT %2 FROM %1 WHERE \"Code\" = ? ORDER BY %2 LIMIT 1")
                     .arg(quoteIdentifier(table), main.rowKey()));
    find.addBindValue(code);
    if (!find.exec()) {
        failWith(main, find.lastError().text(), error);
        return failed(main, error);
    }
    *rowid = find.next() ? find.value(0).toLongLong() : 0;
    // True means the query ran, not that a row was found: callers must also test *rowid against 0.
    // On a failure *rowid is left as it was, which is why callers start it at 0.
    return true;
}

// The rowid of the code's Answer or B2 row, adding one that holds the code (and the group, for a
// B2 row at registration) when there is none. Runs inside the caller's transaction.
bool answerRowOf(Database& main, const ItemRange& range, const QString& code, const QString& group, qint64* rowid,
                 QString* error)
{
    if (!findFirstRow(main, range.table, code, rowid, error))
        return false;
    if (*rowid != 0)
        return true;
    // The new row holds no answers yet; they stay unset until storeAnswers() or storeAnswer()
    // updates them. insertRow() hands back the new row's key through rowid, so the caller can
    // update the row without a second lookup.
    QStringList columns{QStringLiteral("Code")};
    QVariantList values{code};
    if (!group.isEmpty() && range.table == u"B2") {
        columns << QStringLiteral("Group");
        values << group;
    }
    return main.insertRow(range.table, columns, values, rowid) || failed(main, error);
}

// Adds only what is missing: a table that already has a row for the code is left as it is, so
// calling this again is harmless. The caller must have a transaction open, so that a failure on B2
// does not leave a lone Answer row committed.
bool addAnswerRows(Database& main, const QString& code, const QString& group, QString* error)
{
    for (const ItemRange& range : kRanges) {
        qint64 rowid = 0;
        if (!answerRowOf(main, range, code, group, &rowid, error))
            return false;
    }
    return true;
}

bool noCode(QString* error)
{
    if (error)
        *error = QStringLiteral("no examinee code");
    return false;
}

} // namespace

// The text tells the user that the code is not in the database, perhaps deleted at another
// station, and that nothing was stored. It therefore suits only a write that is being given up.
QString examineeMissingMessage(const QString& code)
{
    return QStringLiteral("آزمودني با کد %1 در پايگاه داده نيست؛ شايد در ايستگاه ديگري حذف شده است. "
                          "چيزي ذخيره نشد.")
        .arg(code);
}

namespace {

// The examinee's IDE rowid; 0, with the reason, when there is no such examinee.
qint64 ideRowOf(Database& main, const QString& code, QString* error)
{
    // Starts at 0 because findFirstRow() does not touch it when the query fails. A return of 0
    // thus covers both a failed query and a missing examinee, each with its own reason already
    // set, and callers need only the one test.
    qint64 rowid = 0;
    if (findFirstRow(main, QStringLiteral("IDE"), code, &rowid, error) && rowid == 0)
        failWith(main, examineeMissingMessage(code), error);
    return rowid;
}

// Inside a write's transaction: the examinee's IDE row must still be there, and on the server it is
// held (FOR SHARE) until the commit, so a delete on another workstation waits for this write or
// makes it fail; answers or scores never land under a code that is gone.
bool examineeStillThere(Database& main, const QString& code, QString* error)
{
    if (!main.isServer())
        return ideRowOf(main, code, error) != 0;
    QSqlQuery q(main.handle());
    q.prepare(QStringLiteral("SELECT \"ID\" FROM \"IDE\" WHERE \"Code\" = ? ORDER BY \"ID\" LIMIT 1 FOR SHARE"));
    q.addBindValue(code);
    if (!q.exec()) {
        failWith(main, q.lastError().text(), error);
        return failed(main, error);
    }
    if (!q.next())
        return failWith(main, examineeMissingMessage(code), error);
    return true;
}

// A write that failed: the examinee may have been deleted meanwhile, which the user is told in
// those words; a lost connection is told by failed().
bool writeFailed(Database& main, const QString& code, QString* error)
{
    // The connection is tested first because examineeExists() needs it: without a connection the
    // lookup would fail, and the user would be told the examinee was deleted.
    if (!main.connectionLost() && !examineeExists(main, code))
        return failWith(main, examineeMissingMessage(code), error);
    return failed(main, error);
}

// True, with the reason, when a particular is longer than its field allows.
bool particularTooLong(Database& main, const Demographics& person, QString* error)
{
    for (const IdeField& f : ideFields()) {
        if (tooLong(main, f.column, person.*f.member, error))
            return true;
    }
    return false;
}

// The particulars as the trail records them, by column name.
QJsonObject particularsOf(const Demographics& person)
{
    QJsonObject particulars;
    for (const IdeField& f : ideFields())
        particulars.insert(f.column, person.*f.member);
    return particulars;
}

// Makes the trail writable before a change begins its transaction.
bool trailReady(Database& main, QString* error)
{
    QString reason;
    if (prepareAuditTrail(main, &reason))
        return true;
    return failWith(main, reason, error);
}

// Must be called inside the caller's transaction and before its commit. A false return makes the
// caller leave without committing, so a change whose entry cannot be written is not committed
// either.
bool record(Database& main, const QString& code, AuditEvent event, const QJsonObject& details, QString* error)
{
    QString reason;
    return appendAuditEntry(main, code, event, details, &reason) || failWith(main, reason, error);
}

} // namespace

// The one list that ties IDE columns to the members of Demographics. Reading, inserting,
// comparing, length checks and the trail all walk it, so a field added here reaches all of them,
// and its position must agree with the select that readRecord() reads. The list is static, so the
// returned reference stays valid.
const QList<IdeField>& ideFields()
{
    static const QList<IdeField> fields = {
        {QStringLiteral("Code"), &Demographics::code},        {QStringLiteral("FName"), &Demographics::firstName},
        {QStringLiteral("LName"), &Demographics::lastName},   {QStringLiteral("Jens"), &Demographics::gender},
        {QStringLiteral("Sen"), &Demographics::age},          {QStringLiteral("Taahol"), &Demographics::marital},
        {QStringLiteral("Tahsil"), &Demographics::education}, {QStringLiteral("admition"), &Demographics::inpatient},
        {QStringLiteral("Group"), &Demographics::group},      {QStringLiteral("Date"), &Demographics::date},
        {QStringLiteral("Time"), &Demographics::time},
    };
    return fields;
}

// False also when the lookup fails. No error pointer is passed, so the reason is then found only
// in the database's last error.
bool examineeExists(Database& main, const QString& code)
{
    qint64 rowid = 0;
    return findFirstRow(main, QStringLiteral("IDE"), code, &rowid, nullptr) && rowid != 0;
}

bool hasAnswerRows(Database& main)
{
    QSqlQuery q(main.handle());
    return q.exec(QStringLiteral("SELECT 1 FROM \"Answer\" LIMIT 1")) && q.next();
}

// The last added examinee is the one with the highest row key, whatever its code or date. The
// result is empty for a table without rows and for a failed query alike.
std::optional<QString> lastAddedCode(Database& main)
{
    QSqlQuery q(main.handle());
    if (!q.exec(QStringLiteral("SELECT \"Code\" FROM \"IDE\" ORDER BY %1 DESC LIMIT 1").arg(main.rowKey())) ||
        !q.next())
        return std::nullopt;
    return textAt(q, 0);
}

// The lengths are checked before anything is opened, so a particular that is too long costs no
// transaction. The IDE row, the Answer and B2 rows and the Registered entry then go into a single
// commit: a new examinee appears with all of them or not at all.
bool createExaminee(Database& main, const Demographics& person, QString* error)
{
    if (particularTooLong(main, person, error))
        return false;
    if (!trailReady(main, error))
        return false;
    Transaction transaction(main);
    if (!transaction.isOpen())
        return failed(main, error);
    QStringList columns;
    QVariantList values;
    for (const IdeField& f : ideFields()) {
        columns << f.column;
        values << person.*f.member;
    }
    if (!main.insertRow(QStringLiteral("IDE"), columns, values))
        return failed(main, error);
    if (!addAnswerRows(main, person.code, person.group, error) ||
        !record(main, person.code, AuditEvent::Registered, {{QStringLiteral("particulars"), particularsOf(person)}},
                error))
        return false;
    return transaction.commit() || failed(main, error);
}

// For an examinee already registered whose Answer or B2 row may be missing. The group is passed as
// empty, so a B2 row added here holds the code alone. No entry is written to the trail, since no
// answer changes.
bool ensureAnswerRows(Database& main, const QString& code, QString* error)
{
    if (code.isEmpty())
        return noCode(error);
    Transaction transaction(main);
    if (!transaction.isOpen())
        return failed(main, error);
    return examineeStillThere(main, code, error) && addAnswerRows(main, code, QString(), error) &&
           (transaction.commit() || failed(main, error));
}

bool storeAnswers(Database& main, const QString& code, const AnswerSet& set, AnswerWay way, QString* error,
                  const QJsonObject& note)
{
    if (code.isEmpty())
        return noCode(error);
    // Blanks are trimmed before the comparison as well as before the write; otherwise an answer
    // differing only in outer blanks would be recorded as a change.
    AnswerSet trimmed;
    for (size_t i = 0; i < set.size(); ++i)
        trimmed[i] = trimBlanks(set[i]);
    if (!trailReady(main, error))
        return false;
    Transaction transaction(main);
    if (!transaction.isOpen())
        return failed(main, error);
    if (!examineeStillThere(main, code, error))
        return false;
    // Read after the examinee is known to be there and before the updates below, while the old
    // answers can still be had for the trail. Without a record they count as empty, so only the
    // non-empty new answers are listed as changes.
    const std::optional<ExamineeRecord> before = loadExaminee(main, code);
    QJsonArray changes;
    for (int item = 1; item <= answers::kItemCount; ++item) {
        const QString old = before ? before->answers[size_t(item - 1)] : QString();
        const QString& now = trimmed[size_t(item - 1)];
        if (old != now)
            changes.append(QJsonObject{
                {QStringLiteral("item"), item}, {QStringLiteral("old"), old}, {QStringLiteral("new"), now}});
    }
    // Runs even when no answer changed, so a missing Answer or B2 row is added here in any case.
    // Both tables are written in the same transaction, and a set of answers is never committed by
    // half.
    for (const ItemRange& range : kRanges) {
        qint64 rowid = 0;
        if (!answerRowOf(main, range, code, QString(), &rowid, error))
            return false;
        QStringList fields;
        QVariantList values;
        for (int item = range.first; item <= range.last; ++item) {
            fields << answers::fieldOf(item);
            values << trimmed[size_t(item - 1)];
        }
        if (!main.updateRow(range.table, rowid, fields, values))
            return failed(main, error);
    }
    if (!changes.isEmpty()) {
        // The caller's note goes in first. QJsonObject::insert() replaces a value under the same
        // key, so a note that has its own "way" or "changes" cannot hide the real ones.
        QJsonObject details = note;
        details.insert(QStringLiteral("way"), answerWayKey(way));
        details.insert(QStringLiteral("changes"), changes);
        if (!record(main, code, AuditEvent::AnswersStored, details, error))
            return false;
    }
    return transaction.commit() || failed(main, error);
}

// Unlike storeAnswers(), this does not add a missing row: the Answer or B2 row must already exist,
// and it fails otherwise. Only the one field is read, compared and written, so storing a single
// answer leaves the other items alone.
bool storeAnswer(Database& main, const QString& code, int item, const QString& answer, AnswerWay way, QString* error)
{
    const QString table = answers::tableOf(item);
    const QString now = trimBlanks(answer);
    if (!trailReady(main, error))
        return false;
    Transaction transaction(main);
    if (!transaction.isOpen())
        return failed(main, error);
    qint64 rowid = 0;
    if (!findFirstRow(main, table, code, &rowid, error))
        return false;
    // No row can mean two things, and the user needs to know which: the examinee is there but
    // lacks its row in this table, or the examinee itself is gone.
    if (rowid == 0)
        return examineeExists(main, code) ? failWith(main, QStringLiteral("no %1 row for %2").arg(table, code), error)
                                          : failWith(main, examineeMissingMessage(code), error);
    // Reads by the row key just found, not by code, so the old answer comes from the very row that
    // updateRow() writes.
    QSqlQuery read(main.handle());
    read.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                     .arg(quoteIdentifier(answers::fieldOf(item)), quoteIdentifier(table), main.rowKey()));
    read.addBindValue(rowid);
    if (!read.exec() || !read.next()) {
        failWith(main, read.lastError().text(), error);
        return failed(main, error);
    }
    const QString old = textAt(read, 0);
    // The same answer again changes nothing and leaves no entry.
    if (old == now)
        return true;
    const QJsonArray changes{
        QJsonObject{{QStringLiteral("item"), item}, {QStringLiteral("old"), old}, {QStringLiteral("new"), now}}};
    if (!main.updateRow(table, rowid, {answers::fieldOf(item)}, {now}))
        return writeFailed(main, code, error);
    return record(main, code, AuditEvent::AnswersStored,
                  {{QStringLiteral("way"), answerWayKey(way)}, {QStringLiteral("changes"), changes}}, error) &&
           (transaction.commit() || failed(main, error));
}

// Corrects the particulars of an existing examinee; it never registers a new one. The length check
// covers all the fields, including the code and the group, although those two are not written.
bool saveDemographics(Database& main, const Demographics& person, QString* error)
{
    if (particularTooLong(main, person, error))
        return false;
    if (!trailReady(main, error))
        return false;
    Transaction transaction(main);
    if (!transaction.isOpen())
        return failed(main, error);
    const qint64 rowid = ideRowOf(main, person.code, error);
    if (rowid == 0)
        return false;
    const std::optional<ExamineeRecord> before = loadExaminee(main, person.code);
    QStringList columns;
    QVariantList values;
    QJsonArray changes;
    for (const IdeField& f : ideFields()) {
        // The code finds the row and the group belongs to registration: neither is a detail to correct.
        if (f.member == &Demographics::code || f.member == &Demographics::group)
            continue;
        // Nine of the eleven columns are written together once any of them differs, while the
        // trail lists only those that do. Correcting just the first name updates nine columns and
        // records one change, with its old and new text.
        columns << f.column;
        values << person.*f.member;
        const QString old = before ? before->person.*f.member : QString();
        if (old != person.*f.member)
            changes.append(QJsonObject{{QStringLiteral("field"), f.column},
                                       {QStringLiteral("old"), old},
                                       {QStringLiteral("new"), person.*f.member}});
    }
    // Saving what is stored already changes nothing and leaves no entry.
    if (changes.isEmpty())
        return true;
    if (!main.updateRow(QStringLiteral("IDE"), rowid, columns, values))
        return writeFailed(main, person.code, error);
    return record(main, person.code, AuditEvent::ParticularsChanged, {{QStringLiteral("changes"), changes}}, error) &&
           (transaction.commit() || failed(main, error));
}

// There are three outcomes: no value when the query fails, as it does on a file without Taf; an
// empty text when the code has no row or nothing is saved; otherwise the interpretation. Callers
// must not take the first for the second.
std::optional<QString> savedInterpretation(Database& main, const QString& code)
{
    QSqlQuery q(main.handle());
    // SQLite reads a double-quoted name it does not know as a text: a file without Taf must fail
    // here, so the column goes unquoted there (the server needs the quotes for its mixed case).
    const QString taf = main.dialect().existingColumn(QStringLiteral("Taf"));
    q.prepare(QStringLiteral("SELECT %2 FROM \"IDE\" WHERE \"Code\" = ? ORDER BY %1 LIMIT 1").arg(main.rowKey(), taf));
    q.addBindValue(code);
    if (!q.exec())
        return std::nullopt;
    return q.next() ? textAt(q, 0) : QString();
}

bool saveFinalScores(Database& main, const QString& code, const FinalScoreRow& row, QString* error)
{
    QStringList columns, values;
    for (const auto& [column, value] : row) {
        columns << column;
        values << value;
    }
    if (!trailReady(main, error))
        return false;
    Transaction transaction(main);
    if (!transaction.isOpen())
        return failed(main, error);
    if (!examineeStillThere(main, code, error))
        return false;
    FinalScoreWriter writer(main, columns);
    // flush() must come before writtenCodes() is looked at as well as before the commit: on the
    // server the rows are still waiting until then, and the list would not yet show what was
    // written.
    if (!writer.save(code, values, error) || !writer.flush(error))
        return false;
    // An empty list means the stored row already held the same texts, so there is nothing to
    // record. The commit below still ends the transaction.
    if (!writer.writtenCodes().empty()) {
        QJsonObject scores;
        for (const auto& [column, value] : row) {
            // The entry is already filed under the code, so the Code column is left out of the
            // scores. The comparison ignores case because the column name comes from the caller.
            if (column.compare(QStringLiteral("Code"), Qt::CaseInsensitive) != 0)
                scores.insert(column, value);
        }
        if (!record(main, code, AuditEvent::FinalScoresWritten,
                    {{QStringLiteral("mode"), QStringLiteral("single")}, {QStringLiteral("scores"), scores}}, error))
            return false;
    }
    return transaction.commit() || failed(main, error);
}

bool hasFinalScores(Database& main, const QString& code)
{
    qint64 rowid = 0;
    return findFirstRow(main, QStringLiteral("nahaee"), code, &rowid, nullptr) && rowid != 0;
}

// No value means the query failed; an empty list means the code has no stored scores. Otherwise
// there is one text for each requested column, in the order asked for, with a NULL given as an
// empty text.
std::optional<QStringList> loadFinalScores(Database& main, const QString& code, const QStringList& columns,
                                           QString* error)
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted << quoteIdentifier(column);
    QSqlQuery q(main.handle());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM \"nahaee\" WHERE \"Code\" = ? ORDER BY %2 LIMIT 1")
                  .arg(quoted.join(u','), main.rowKey()));
    q.addBindValue(code);
    if (!q.exec()) {
        failWith(main, q.lastError().text(), error);
        return std::nullopt;
    }
    QStringList values;
    if (q.next()) {
        for (int i = 0; i < columns.size(); ++i)
            values << textAt(q, i);
    }
    return values;
}

// The text is not compared with the stored one, so saving the same interpretation again writes the
// column and leaves another entry. The digest is taken over the UTF-8 bytes, while the recorded
// length counts UTF-16 units, so the two measure different forms of the text.
bool saveInterpretation(Database& main, const QString& code, const QString& text, QString* error)
{
    if (tooLong(main, QStringLiteral("Taf"), text, error))
        return false;
    if (!trailReady(main, error))
        return false;
    Transaction transaction(main);
    if (!transaction.isOpen())
        return failed(main, error);
    const qint64 rowid = ideRowOf(main, code, error);
    if (rowid == 0)
        return false;
    // The trail keeps a digest of the text, never the text: the interpretation is the clinician's.
    const QJsonObject details{
        {QStringLiteral("sha256"),
         QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex())},
        {QStringLiteral("length"), int(text.size())}};
    if (!main.updateRow(QStringLiteral("IDE"), rowid, {QStringLiteral("Taf")}, {text}))
        return writeFailed(main, code, error);
    return record(main, code, AuditEvent::InterpretationSaved, details, error) &&
           (transaction.commit() || failed(main, error));
}

bool deleteExaminee(Database& main, const QString& code, QString* error)
{
    if (!trailReady(main, error))
        return false;
    Transaction transaction(main);
    if (!transaction.isOpen())
        return failed(main, error);
    // Must be read before the deletes, since the trail entry is then the place that still keeps
    // the particulars.
    const std::optional<ExamineeRecord> last = loadExaminee(main, code);
    int deleted = 0;
    for (const QString& table : {QStringLiteral("IDE"), QStringLiteral("Answer"), QStringLiteral("B2")}) {
        qint64 rowid = 0;
        if (!findFirstRow(main, table, code, &rowid, error))
            return false;
        // A table without a row is no failure: the others are still cleared. An unknown code thus
        // deletes nothing, leaves no entry and returns true once the commit succeeds.
        if (rowid == 0)
            continue;
        if (!main.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoteIdentifier(table), main.rowKey()),
                       {rowid}))
            return failed(main, error);
        ++deleted;
    }
    if (deleted > 0) {
        // If only Answer or B2 rows were left under the code, there is no examinee to load and the
        // entry carries the code with the other particulars empty.
        Demographics particulars;
        particulars.code = code;
        if (last)
            particulars = last->person;
        if (!record(main, code, AuditEvent::Deleted, {{QStringLiteral("particulars"), particularsOf(particulars)}},
                    error))
            return false;
    }
    return transaction.commit() || failed(main, error);
}

} // namespace velor
