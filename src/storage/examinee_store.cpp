#include "storage/examinee_store.h"

#include "storage/database.h"

#include "common/blanks.h"
#include "storage/answer_encoding.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace velor {

namespace {

// The SQLite connection under Qt's driver. Batch scoring reads and writes through it directly:
// a QVariant per answer costs more than the scoring itself.
sqlite3* nativeHandle(Database& db)
{
    const QVariant v = db.handle().driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

class Statement {
public:
    Statement(sqlite3* db, const QString& sql)
    {
        if (db)
            sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

QString columnText(sqlite3_stmt* st, int column)
{
    const void* text = sqlite3_column_text16(st, column);
    const int bytes = sqlite3_column_bytes16(st, column);
    return text ? QString(static_cast<const QChar*>(text), bytes / 2) : QString();
}

// Answers are nearly always "2", "1" or empty: those share one string instead of a new one each.
QString answerText(sqlite3_stmt* st, int column)
{
    // SQLite's texts end in a zero byte, so the one-letter answers need no length call.
    const unsigned char* text = sqlite3_column_text(st, column);
    if (!text || text[0] == 0)
        return sqlite3_column_bytes(st, column) == 0 ? QString() : columnText(st, column);
    if (text[1] == 0 && text[0] == '2')
        return answers::kYes;
    if (text[1] == 0 && text[0] == '1')
        return answers::kNo;
    return QString::fromUtf8(reinterpret_cast<const char*>(text), sqlite3_column_bytes(st, column));
}

void bindText(sqlite3_stmt* st, int index, const QString& text)
{
    sqlite3_bind_text16(st, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

QString lastError(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no SQLite connection");
}

QStringList ideColumns()
{
    QStringList names;
    for (const IdeField& f : ideFields())
        names << f.column;
    return names;
}

QString textAt(const QSqlQuery& q, int index)
{
    const QVariant v = q.value(index);
    return v.isNull() ? QString() : v.toString();
}

QString quotedList(const QString& prefix, const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << prefix + quoteIdentifier(n);
    return out.join(u',');
}

QStringList itemNames(int first, int last)
{
    QStringList names;
    for (int i = first; i <= last; ++i)
        names << QString::number(i);
    return names;
}

// IDE joined with the first Answer and B2 row of the same code; answers follow the person fields.
QString examineeSelect(const QString& where)
{
    return QStringLiteral(
               "SELECT %1, %2, %3 FROM IDE i "
               "LEFT JOIN Answer a ON a.rowid = (SELECT rowid FROM Answer WHERE Code = i.Code ORDER BY rowid LIMIT 1) "
               "LEFT JOIN B2 b ON b.rowid = (SELECT rowid FROM B2 WHERE Code = i.Code ORDER BY rowid LIMIT 1)"
               "%4 ORDER BY i.rowid")
        .arg(quotedList("i.", ideColumns()), quotedList("a.", itemNames(1, answers::kLastAnswerTableItem)),
             quotedList("b.", itemNames(answers::kLastAnswerTableItem + 1, answers::kItemCount)), where);
}

void readRecord(const QSqlQuery& q, ExamineeRecord* record)
{
    const QList<IdeField>& fields = ideFields();
    for (int i = 0; i < fields.size(); ++i)
        record->person.*fields[i].member = textAt(q, i);
    for (int i = 0; i < answers::kItemCount; ++i)
        record->answers[size_t(i)] = textAt(q, int(fields.size()) + i);
}

} // namespace

std::optional<ExamineeRecord> loadExaminee(Database& main, const QString& code)
{
    QSqlQuery q(main.handle());
    q.setForwardOnly(true);
    q.prepare(examineeSelect(QStringLiteral(" WHERE i.Code = ?")) + QStringLiteral(" LIMIT 1"));
    q.addBindValue(code);
    if (!q.exec() || !q.next())
        return std::nullopt;
    ExamineeRecord record;
    readRecord(q, &record);
    return record;
}

bool forEachExaminee(Database& main, const std::function<bool(const ExamineeRecord&)>& visit, QString* error)
{
    sqlite3* db = nativeHandle(main);
    Statement select(db, examineeSelect(QString()));
    if (!select) {
        if (error)
            *error = lastError(db);
        return false;
    }
    ExamineeRecord record;
    const QList<IdeField>& fields = ideFields();
    const int first = int(fields.size());
    int status;
    while ((status = sqlite3_step(select.get())) == SQLITE_ROW) {
        for (int i = 0; i < first; ++i)
            record.person.*fields[i].member = columnText(select.get(), i);
        for (int i = 0; i < answers::kItemCount; ++i)
            record.answers[size_t(i)] = answerText(select.get(), first + i);
        if (!visit(record))
            return true;
    }
    if (status != SQLITE_DONE) {
        if (error)
            *error = lastError(db);
        return false;
    }
    return true;
}

struct FinalScoreWriter::Statements {
    sqlite3* db;
    QByteArray buffer;                                      // the row's values as UTF-8, bound without copies
    std::optional<QHash<QString, sqlite3_int64>> rowOfCode; // when all codes are known up front
    Statement find;
    Statement update;
    Statement insert;
    Statements(sqlite3* handle, const QString& findSql, const QString& updateSql, const QString& insertSql)
        : db(handle), find(handle, findSql), update(handle, updateSql), insert(handle, insertSql)
    {}
};

FinalScoreWriter::FinalScoreWriter(Database& main, const QStringList& columns, bool knowAllCodes)
{
    QStringList quoted, updated;
    for (int i = 0; i < columns.size(); ++i) {
        quoted << quoteIdentifier(columns[i]);
        // The row was found by its code, so an update leaves Code (and its index) alone.
        if (columns[i].compare(QStringLiteral("Code"), Qt::CaseInsensitive) == 0)
            m_codeColumn = i;
        else
            updated << quoteIdentifier(columns[i]);
    }
    const QStringList marks(columns.size(), QStringLiteral("?"));
    m_statements = std::make_unique<Statements>(
        nativeHandle(main), QStringLiteral("SELECT rowid FROM nahaee WHERE Code = ? ORDER BY rowid LIMIT 1"),
        QStringLiteral("UPDATE nahaee SET %1 = ? WHERE rowid = ?").arg(updated.join(QStringLiteral(" = ?, "))),
        QStringLiteral("INSERT INTO nahaee (%1) VALUES (%2)").arg(quoted.join(u','), marks.join(u',')));
    if (knowAllCodes) {
        QHash<QString, sqlite3_int64> rows;
        Statement all(m_statements->db, QStringLiteral("SELECT Code, rowid FROM nahaee ORDER BY rowid"));
        while (all && sqlite3_step(all.get()) == SQLITE_ROW) {
            const QString code = columnText(all.get(), 0);
            if (!rows.contains(code)) // the first row of a code is the one that is updated
                rows.insert(code, sqlite3_column_int64(all.get(), 1));
        }
        m_statements->rowOfCode = std::move(rows);
    }
}

FinalScoreWriter::~FinalScoreWriter() = default;

bool FinalScoreWriter::save(const QString& code, const QStringList& values, QString* error)
{
    Statements& s = *m_statements;
    if (!s.find || !s.update || !s.insert) {
        if (error)
            *error = lastError(s.db);
        return false;
    }
    bool exists = false;
    sqlite3_int64 rowid = 0;
    if (s.rowOfCode) {
        const auto it = s.rowOfCode->constFind(code);
        exists = it != s.rowOfCode->constEnd();
        rowid = exists ? *it : 0;
    } else {
        sqlite3_reset(s.find.get());
        bindText(s.find.get(), 1, code);
        const int found = sqlite3_step(s.find.get());
        exists = found == SQLITE_ROW;
        rowid = exists ? sqlite3_column_int64(s.find.get(), 0) : 0;
        sqlite3_reset(s.find.get());
        if (found != SQLITE_ROW && found != SQLITE_DONE) {
            if (error)
                *error = lastError(s.db);
            return false;
        }
    }
    sqlite3_stmt* write = exists ? s.update.get() : s.insert.get();
    sqlite3_reset(write);
    QList<qsizetype> ends;
    s.buffer.clear();
    for (const QString& v : values) {
        s.buffer += v.toUtf8();
        ends << s.buffer.size();
    }
    int index = 1;
    qsizetype start = 0;
    for (int i = 0; i < ends.size(); ++i) {
        if (!(exists && i == m_codeColumn))
            sqlite3_bind_text(write, index++, s.buffer.constData() + start, int(ends[i] - start), SQLITE_STATIC);
        start = ends[i];
    }
    if (exists)
        sqlite3_bind_int64(write, index, rowid);
    const int status = sqlite3_step(write);
    sqlite3_reset(write);
    if (status != SQLITE_DONE) {
        if (error)
            *error = lastError(s.db);
        return false;
    }
    if (s.rowOfCode && !exists)
        s.rowOfCode->insert(code, sqlite3_last_insert_rowid(s.db));
    return true;
}

bool saveFinalScores(Database& main, const QString& code, const FinalScoreRow& row, QString* error)
{
    QStringList columns, values;
    for (const auto& [column, value] : row) {
        columns << column;
        values << value;
    }
    FinalScoreWriter writer(main, columns);
    return writer.save(code, values, error);
}

namespace {

bool failWith(Database& db, const QString& reason, QString* error)
{
    db.setLastError(reason);
    if (error)
        *error = reason;
    return false;
}

bool failed(Database& db, QString* error)
{
    if (error)
        *error = db.lastError();
    return false;
}

struct ItemRange {
    QString table;
    int first;
    int last;
};

const ItemRange kRanges[] = {
    {QStringLiteral("Answer"), 1, answers::kLastAnswerTableItem},
    {QStringLiteral("B2"), answers::kLastAnswerTableItem + 1, answers::kItemCount},
};

// The rowid of the first row of the code in table; 0 when it has none.
bool findFirstRow(Database& main, const QString& table, const QString& code, qint64* rowid, QString* error)
{
    QSqlQuery find(main.handle());
    find.prepare(
        QStringLiteral("SELECT rowid FROM %1 WHERE Code = ? ORDER BY rowid LIMIT 1").arg(quoteIdentifier(table)));
    find.addBindValue(code);
    if (!find.exec())
        return failWith(main, find.lastError().text(), error);
    *rowid = find.next() ? find.value(0).toLongLong() : 0;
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
    QStringList columns{QStringLiteral("Code")};
    QVariantList values{code};
    if (!group.isEmpty() && range.table == u"B2") {
        columns << QStringLiteral("Group");
        values << group;
    }
    return main.insertRow(range.table, columns, values, rowid) || failed(main, error);
}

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

// The examinee's IDE rowid; 0, with the reason, when there is no such examinee.
qint64 ideRowOf(Database& main, const QString& code, QString* error)
{
    qint64 rowid = 0;
    if (findFirstRow(main, QStringLiteral("IDE"), code, &rowid, error) && rowid == 0)
        failWith(main, QStringLiteral("no examinee %1").arg(code), error);
    return rowid;
}

} // namespace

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

bool examineeExists(Database& main, const QString& code)
{
    qint64 rowid = 0;
    return findFirstRow(main, QStringLiteral("IDE"), code, &rowid, nullptr) && rowid != 0;
}

qint64 examineeCount(Database& main)
{
    QSqlQuery q(main.handle());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM IDE")) && q.next() ? q.value(0).toLongLong() : 0;
}

bool hasAnswerRows(Database& main)
{
    QSqlQuery q(main.handle());
    return q.exec(QStringLiteral("SELECT 1 FROM Answer LIMIT 1")) && q.next();
}

std::optional<QString> lastAddedCode(Database& main)
{
    QSqlQuery q(main.handle());
    if (!q.exec(QStringLiteral("SELECT Code FROM IDE ORDER BY rowid DESC LIMIT 1")) || !q.next())
        return std::nullopt;
    return textAt(q, 0);
}

bool createExaminee(Database& main, const Demographics& person, QString* error)
{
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
    if (!addAnswerRows(main, person.code, person.group, error))
        return false;
    return transaction.commit() || failed(main, error);
}

bool ensureAnswerRows(Database& main, const QString& code, QString* error)
{
    if (code.isEmpty())
        return noCode(error);
    Transaction transaction(main);
    if (!transaction.isOpen())
        return failed(main, error);
    return addAnswerRows(main, code, QString(), error) && (transaction.commit() || failed(main, error));
}

bool storeAnswers(Database& main, const QString& code, const AnswerSet& set, QString* error)
{
    if (code.isEmpty())
        return noCode(error);
    Transaction transaction(main);
    if (!transaction.isOpen())
        return failed(main, error);
    for (const ItemRange& range : kRanges) {
        qint64 rowid = 0;
        if (!answerRowOf(main, range, code, QString(), &rowid, error))
            return false;
        QStringList fields;
        QVariantList values;
        for (int item = range.first; item <= range.last; ++item) {
            fields << answers::fieldOf(item);
            values << trimBlanks(set[size_t(item - 1)]);
        }
        if (!main.updateRow(range.table, rowid, fields, values))
            return failed(main, error);
    }
    return transaction.commit() || failed(main, error);
}

bool storeAnswer(Database& main, const QString& code, int item, const QString& answer, QString* error)
{
    const QString table = answers::tableOf(item);
    qint64 rowid = 0;
    if (!findFirstRow(main, table, code, &rowid, error))
        return false;
    if (rowid == 0)
        return failWith(main, QStringLiteral("no %1 row for %2").arg(table, code), error);
    return main.updateRow(table, rowid, {answers::fieldOf(item)}, {trimBlanks(answer)}) || failed(main, error);
}

bool saveDemographics(Database& main, const Demographics& person, QString* error)
{
    const qint64 rowid = ideRowOf(main, person.code, error);
    if (rowid == 0)
        return false;
    QStringList columns;
    QVariantList values;
    for (const IdeField& f : ideFields()) {
        // The code finds the row and the group belongs to registration: neither is a detail to correct.
        if (f.member == &Demographics::code || f.member == &Demographics::group)
            continue;
        columns << f.column;
        values << person.*f.member;
    }
    return main.updateRow(QStringLiteral("IDE"), rowid, columns, values) || failed(main, error);
}

std::optional<QString> savedInterpretation(Database& main, const QString& code)
{
    QSqlQuery q(main.handle());
    q.prepare(QStringLiteral("SELECT Taf FROM IDE WHERE Code = ? ORDER BY rowid LIMIT 1"));
    q.addBindValue(code);
    if (!q.exec())
        return std::nullopt;
    return q.next() ? textAt(q, 0) : QString();
}

bool hasFinalScores(Database& main, const QString& code)
{
    qint64 rowid = 0;
    return findFirstRow(main, QStringLiteral("nahaee"), code, &rowid, nullptr) && rowid != 0;
}

bool saveInterpretation(Database& main, const QString& code, const QString& text, QString* error)
{
    const qint64 rowid = ideRowOf(main, code, error);
    if (rowid == 0)
        return false;
    return main.updateRow(QStringLiteral("IDE"), rowid, {QStringLiteral("Taf")}, {text}) || failed(main, error);
}

bool deleteExaminee(Database& main, const QString& code, QString* error)
{
    Transaction transaction(main);
    if (!transaction.isOpen())
        return failed(main, error);
    for (const QString& table : {QStringLiteral("IDE"), QStringLiteral("Answer"), QStringLiteral("B2")}) {
        qint64 rowid = 0;
        if (!findFirstRow(main, table, code, &rowid, error))
            return false;
        if (rowid != 0 &&
            !main.exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdentifier(table)), {rowid}))
            return failed(main, error);
    }
    return transaction.commit() || failed(main, error);
}

} // namespace velor
