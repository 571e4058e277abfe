#include "storage/examinee_scan.h"

#include "storage/database.h"

#include "common/blanks.h"

#include <QAtomicInt>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstring>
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

// The scan of every examinee; with final-score columns, the code's stored nahaee row (its rowid and
// those columns) follows the answers, found afresh for each examinee as a single lookup would.
QString scanSelect(Database& db, const QStringList& finalColumns)
{
    if (finalColumns.isEmpty() || db.isServer())
        return examineeSelectSql(db, QString());
    return QStringLiteral(
               "SELECT %1, %2, %3, n.rowid, %4 FROM IDE i "
               "LEFT JOIN Answer a ON a.rowid = (SELECT rowid FROM Answer WHERE Code = i.Code ORDER BY rowid LIMIT 1) "
               "LEFT JOIN B2 b ON b.rowid = (SELECT rowid FROM B2 WHERE Code = i.Code ORDER BY rowid LIMIT 1) "
               "LEFT JOIN nahaee n ON n.rowid = (SELECT rowid FROM nahaee WHERE Code = i.Code ORDER BY rowid LIMIT 1) "
               "ORDER BY i.rowid")
        .arg(quotedList("i.", ideColumns()), quotedList("a.", itemNames(1, answers::kLastAnswerTableItem)),
             quotedList("b.", itemNames(answers::kLastAnswerTableItem + 1, answers::kItemCount)),
             quotedList("n.", finalColumns));
}

} // namespace

// Names are quoted: the server keeps the tables' mixed-case names only when quoted.
QString examineeSelectSql(Database& db, const QString& where)
{
    const QString columns = quotedList("i.", ideColumns()) + QStringLiteral(", ") +
                            quotedList("a.", itemNames(1, answers::kLastAnswerTableItem)) + QStringLiteral(", ") +
                            quotedList("b.", itemNames(answers::kLastAnswerTableItem + 1, answers::kItemCount));
    return QStringLiteral("SELECT %1 FROM \"IDE\" i %2%3 ORDER BY i.%4")
        .arg(columns, db.dialect().firstRowJoin(), where, db.rowKey());
}

// Decodes well-formed UTF-8 into target, reusing its buffer; false (target unspecified) on any
// malformed sequence, which is then left to SQLite's own decoding as a single read does.
static bool decodeUtf8(const unsigned char* text, int size, QString& target)
{
    target.resize(size); // UTF-16 never needs more units than UTF-8 has bytes
    char16_t* out = reinterpret_cast<char16_t*>(target.data());
    char16_t* const begin = out;
    const unsigned char* const end = text + size;
    while (text < end) {
        const unsigned char c = *text;
        if (c < 0x80) {
            *out++ = c;
            ++text;
            continue;
        }
        int extra = 0;
        char32_t point = 0, lowest = 0;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1, point = c & 0x1F, lowest = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2, point = c & 0x0F, lowest = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3, point = c & 0x07, lowest = 0x10000;
        else
            return false;
        if (end - text <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((text[i] & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (text[i] & 0x3F);
        }
        // Overlong forms, surrogates and points beyond Unicode are malformed; SQLite also reads
        // U+FFFE and U+FFFF as U+FFFD, so those go its way too.
        if (point < lowest || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF || (point & ~1u) == 0xFFFE)
            return false;
        text += extra + 1;
        if (point >= 0x10000) {
            *out++ = char16_t(0xD800 + ((point - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            *out++ = char16_t(point);
        }
    }
    target.truncate(out - begin);
    return true;
}

// One detail column of the scan: its text goes into the caller's string, whose buffer is kept, and
// its UTF-8 into a buffer of its own for the final-score row. Well-formed UTF-8 is its own
// encoding again; anything else goes the way of a single read (SQLite's decoding, Qt's encoding).
struct ScanField {
    QString Demographics::*member;
    std::string utf8;

    // True when the UTF-8 is exactly the stored text.
    bool read(sqlite3_stmt* st, int column, QString& target)
    {
        // The type as stored: reading the text converts a number or blob.
        const bool stored = sqlite3_column_type(st, column) == SQLITE_TEXT;
        const auto* text = sqlite3_column_text(st, column);
        const int size = sqlite3_column_bytes(st, column);
        if (!text) {
            target = QString();
            utf8.clear();
            return false;
        }
        if (decodeUtf8(text, size, target)) {
            utf8.assign(reinterpret_cast<const char*>(text), size_t(size));
            return stored;
        }
        target = columnText(st, column);
        const QByteArray encoded = target.toUtf8();
        utf8.assign(encoded.constData(), size_t(encoded.size()));
        return false;
    }
};

struct ExamineeScan::State {
    sqlite3* db = nullptr;
    std::optional<Statement> select;
    // On the server: a cursor read a page at a time, so the connection is free between pages for
    // the final-score writes of the same transaction. With read-ahead the next page is asked for as
    // soon as one arrives, and the server reads it while this one is scored; a write first takes it
    // (settle) so the connection is free.
    Database* server = nullptr;
    QString cursor;
    std::unique_ptr<ServerResult> serverPage;
    std::unique_ptr<ServerResult> nextPage;
    bool readAhead = false;
    bool pageAsked = false;
    int serverRow = 0;
    std::vector<ScanField> fields;
    QStringList finalColumns;
    int codeField = -1;
    // The stored final-score row of the examinee just read is known when the lookup by the stored
    // code is the very lookup the writer would make: the code is text stored as well-formed UTF-8.
    bool finalRowKnown = false;
    QString error;
    bool done = false;
};

ExamineeScan::ExamineeScan(Database& main, const QStringList& finalColumns) : d(std::make_unique<State>())
{
    for (const IdeField& f : ideFields()) {
        if (f.member == &Demographics::code)
            d->codeField = int(d->fields.size());
        d->fields.push_back({f.member, {}});
    }
    if (main.isServer()) {
        static QAtomicInt counter;
        d->server = &main;
        d->readAhead = !finalColumns.isEmpty();
        d->cursor = QStringLiteral("velor_scan_%1").arg(counter.fetchAndAddRelaxed(1));
        // The plan's cost estimate for all examinees would switch on JIT compilation, which costs
        // more than it saves on these index lookups; only this transaction goes without it.
        main.exec(QStringLiteral("SET LOCAL jit = off"));
        // WITH HOLD: the cursor also lives outside a transaction.
        if (!main.exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR %2")
                           .arg(d->cursor, examineeSelectSql(main, QString())))) {
            d->error = main.failureText();
            d->cursor.clear();
            d->done = true;
        }
        return;
    }
    d->finalColumns = finalColumns;
    d->db = nativeHandle(main);
    // A bounded page cache: the tables are read in order, so a larger one would only grow memory
    // with the file.
    if (d->db)
        sqlite3_exec(d->db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
    d->select.emplace(d->db, scanSelect(main, finalColumns));
    if (!*d->select) {
        d->error = lastError(d->db);
        d->done = true;
    }
}

ExamineeScan::~ExamineeScan()
{
    if (!d->cursor.isEmpty() && !d->server->connectionLost()) {
        settle();
        d->serverPage.reset();
        d->nextPage.reset();
        d->server->exec(QStringLiteral("CLOSE %1").arg(d->cursor));
    }
}

bool ExamineeScan::next(Demographics& person, AnswerSet& answers)
{
    if (d->done)
        return false;
    if (d->server)
        return nextFromServer(person, answers);
    sqlite3_stmt* st = d->select->get();
    const int status = sqlite3_step(st);
    if (status != SQLITE_ROW) {
        if (status != SQLITE_DONE)
            d->error = lastError(d->db);
        d->done = true;
        return false;
    }
    const int first = int(d->fields.size());
    d->finalRowKnown = false;
    for (int i = 0; i < first; ++i) {
        const bool exact = d->fields[size_t(i)].read(st, i, person.*d->fields[size_t(i)].member);
        if (i == d->codeField)
            d->finalRowKnown = exact && !d->finalColumns.isEmpty();
    }
    for (int i = 0; i < answers::kItemCount; ++i)
        answers[size_t(i)] = answerText(st, first + i);
    return true;
}

void ExamineeScan::settle() const
{
    if (!d->pageAsked)
        return;
    d->pageAsked = false;
    d->nextPage = std::make_unique<ServerResult>(*d->server, ServerResult::Sent);
}

bool ExamineeScan::nextFromServer(Demographics& person, AnswerSet& answers)
{
    if (!d->serverPage || ++d->serverRow >= d->serverPage->rows()) {
        // The next page, read whole: no statement stays open on the connection between pages
        // unless it is the read-ahead of the page after.
        constexpr int kPageRows = 2000;
        const QString fetch = QStringLiteral("FETCH FORWARD %1 FROM %2").arg(kPageRows).arg(d->cursor);
        d->serverPage.reset();
        settle();
        d->serverPage = d->nextPage ? std::move(d->nextPage) : std::make_unique<ServerResult>(*d->server, fetch);
        d->serverRow = 0;
        if (!d->serverPage->ok()) {
            d->error = d->server->connectionLost() ? d->server->failureText() : d->server->lastError();
            d->done = true;
            return false;
        }
        if (d->serverPage->rows() == 0) {
            d->done = true;
            return false;
        }
        // A short page was the last one. A page that cannot be asked for ahead is asked for when
        // it is needed, and then says why it failed.
        if (d->readAhead && d->serverPage->rows() == kPageRows)
            d->pageAsked = ServerResult::send(*d->server, fetch);
    }
    const ServerResult& page = *d->serverPage;
    const int row = d->serverRow;
    const int first = int(d->fields.size());
    for (int i = 0; i < first; ++i) {
        ScanField& f = d->fields[size_t(i)];
        QString& target = person.*f.member;
        if (page.isNull(row, i)) {
            target = QString();
            f.utf8.clear();
            continue;
        }
        const QByteArrayView text = page.bytes(row, i);
        target = QString::fromUtf8(text);
        f.utf8.assign(text.data(), size_t(text.size()));
    }
    for (int i = 0; i < answers::kItemCount; ++i) {
        // The one-letter answers share one string, as on the file.
        const QByteArrayView text = page.bytes(row, first + i);
        if (page.isNull(row, first + i))
            answers[size_t(i)] = QString();
        else if (text == "2")
            answers[size_t(i)] = answers::kYes;
        else if (text == "1")
            answers[size_t(i)] = answers::kNo;
        else
            answers[size_t(i)] = QString::fromUtf8(text);
    }
    return true;
}

QByteArrayView ExamineeScan::utf8(QString Demographics::*field) const
{
    for (const ScanField& f : d->fields) {
        if (f.member == field)
            return QByteArrayView(f.utf8.data(), qsizetype(f.utf8.size()));
    }
    return {};
}

QString ExamineeScan::error() const
{
    return d->error;
}

bool forEachExaminee(Database& main, const std::function<bool(const ExamineeRecord&)>& visit, QString* error)
{
    ExamineeScan scan(main);
    ExamineeRecord record;
    while (scan.next(record.person, record.answers)) {
        if (!visit(record))
            return true;
    }
    if (!scan.error().isEmpty()) {
        if (error)
            *error = scan.error();
        return false;
    }
    return true;
}

struct FinalScoreWriter::Statements {
    sqlite3* db;
    Utf8Row row; // for the rows given as QStrings
    Statement find;
    Statement update;
    Statement insert;
    Statements(sqlite3* handle, const QString& findSql, const QString& updateSql, const QString& insertSql)
        : db(handle), find(handle, findSql), update(handle, updateSql), insert(handle, insertSql)
    {}

    // On the server, rows wait in `copy` (COPY's text form) and go over in one stream per flush
    // into a temporary table, from which two statements update and add the final-score rows.
    Database* server = nullptr;
    QStringList columns;
    QString pendingTable;
    bool pendingTableMade = false;
    QByteArray copy;
    QSet<QByteArray> pendingCodes;
    qint64 pendingRows = 0;
};

FinalScoreWriter::FinalScoreWriter(Database& main, const QStringList& columns)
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
    if (main.isServer()) {
        m_statements = std::make_unique<Statements>(nullptr, QString(), QString(), QString());
        m_statements->server = &main;
        m_statements->columns = columns;
        static QAtomicInt counter;
        m_statements->pendingTable = QStringLiteral("velor_pending_scores_%1").arg(counter.fetchAndAddRelaxed(1));
        return;
    }
    // The stored texts come with the rowid, so an unchanged row costs no write at all.
    m_statements = std::make_unique<Statements>(
        nativeHandle(main),
        QStringLiteral("SELECT rowid, %1 FROM nahaee WHERE Code = ? ORDER BY rowid LIMIT 1").arg(quoted.join(u',')),
        QStringLiteral("UPDATE nahaee SET %1 = ? WHERE rowid = ?").arg(updated.join(QStringLiteral(" = ?, "))),
        QStringLiteral("INSERT INTO nahaee (%1) VALUES (%2)").arg(quoted.join(u','), marks.join(u',')));
}

FinalScoreWriter::~FinalScoreWriter()
{
    Statements& s = *m_statements;
    if (s.server && s.pendingTableMade && !s.server->connectionLost())
        s.server->exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(s.pendingTable));
}

bool FinalScoreWriter::flush(QString* error)
{
    Statements& s = *m_statements;
    if (!s.server || s.pendingRows == 0)
        return true;
    Database& db = *s.server;
    const auto failure = [&] {
        if (error)
            *error = db.failureText();
        s.copy.clear();
        s.pendingCodes.clear();
        s.pendingRows = 0;
        return false;
    };
    QStringList quoted, assigned;
    for (const QString& c : s.columns) {
        quoted << quoteIdentifier(c);
        if (c.compare(QStringLiteral("Code"), Qt::CaseInsensitive) != 0)
            assigned << quoteIdentifier(c);
    }
    if (!s.pendingTableMade) {
        QStringList declared{QStringLiteral("seq BIGINT GENERATED ALWAYS AS IDENTITY")};
        for (const QString& c : quoted)
            declared << c + QStringLiteral(" TEXT");
        if (!db.exec(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2)").arg(s.pendingTable, declared.join(u','))))
            return failure();
        s.pendingTableMade = true;
    }
    const QByteArray rows = s.copy;
    bool sent = false;
    if (!db.copyIn(s.pendingTable, s.columns, [&](QByteArray& out) {
            if (sent)
                return false;
            out = rows;
            sent = true;
            return true;
        }))
        return failure();
    // A code's first row takes the new texts unless it holds them already; codes without a row
    // get one, in the order they were saved.
    QStringList sets, stored, given;
    for (const QString& c : assigned) {
        sets << c + QStringLiteral(" = p.") + c;
        stored << QStringLiteral("n.") + c;
        given << QStringLiteral("p.") + c;
    }
    const QString code = quoteIdentifier(QStringLiteral("Code"));
    // Both statements give back the codes they wrote, with the order they were saved in.
    std::vector<std::pair<qint64, QByteArray>> written;
    const auto run = [&](const QString& sql) {
        QSqlQuery q(db.handle());
        q.setForwardOnly(true);
        if (!q.exec(sql)) {
            db.setLastError(q.lastError().text(), q.lastError().nativeErrorCode());
            return false;
        }
        while (q.next())
            written.emplace_back(q.value(0).toLongLong(), q.value(1).toString().toUtf8());
        return true;
    };
    if (!sets.isEmpty() &&
        !run(QStringLiteral("UPDATE \"nahaee\" n SET %1 FROM %2 p WHERE n.\"ID\" = (SELECT MIN(x.\"ID\") FROM "
                            "\"nahaee\" x WHERE x.%3 = p.%3) AND (%4) IS DISTINCT FROM (%5) RETURNING p.seq, p.%3")
                 .arg(sets.join(QStringLiteral(", ")), s.pendingTable, code,
                      QStringLiteral("ROW(") + stored.join(u',') + u')',
                      QStringLiteral("ROW(") + given.join(u',') + u')')))
        return failure();
    QStringList selected;
    for (const QString& c : quoted)
        selected << QStringLiteral("p.") + c;
    if (!run(QStringLiteral("WITH added AS (INSERT INTO \"nahaee\" (%1) SELECT %2 FROM %3 p WHERE NOT EXISTS "
                            "(SELECT 1 FROM \"nahaee\" x WHERE x.%4 = p.%4) ORDER BY p.seq RETURNING %4) "
                            "SELECT p.seq, p.%4 FROM %3 p JOIN added a ON a.%4 = p.%4")
                 .arg(quoted.join(u','), selected.join(u','), s.pendingTable, code)) ||
        !db.exec(QStringLiteral("TRUNCATE %1").arg(s.pendingTable)))
        return failure();
    std::sort(written.begin(), written.end());
    for (auto& [seq, writtenCode] : written)
        m_written.push_back(std::move(writtenCode));
    s.copy.clear();
    s.pendingCodes.clear();
    s.pendingRows = 0;
    return true;
}

bool FinalScoreWriter::save(const QString& code, const QStringList& values, QString* error)
{
    Utf8Row& row = m_statements->row;
    row.clear();
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray text = (i == m_codeColumn ? code : values[i]).toUtf8();
        row.append(text);
    }
    return save(row, error);
}

bool FinalScoreWriter::save(const Utf8Row& values, QString* error)
{
    return save(values, nullptr, error);
}

bool FinalScoreWriter::save(const Utf8Row& values, const ExamineeScan* scan, QString* error)
{
    Statements& s = *m_statements;
    if (s.server) {
        // The server's rows are compared there, in one statement per stream.
        if (m_codeColumn < 0) {
            if (error)
                *error = QStringLiteral("no Code column");
            return false;
        }
        // A code saved twice in one stream: the earlier rows go first, so the later one updates.
        const QByteArray code(values.at(m_codeColumn).data(), values.at(m_codeColumn).size());
        // The scan's read-ahead has the connection until its page is taken.
        const auto flushNow = [&] {
            if (scan)
                scan->settle();
            return flush(error);
        };
        if (s.pendingCodes.contains(code) && !flushNow())
            return false;
        for (int i = 0; i < values.size(); ++i)
            Database::appendCopyField(s.copy, i == 0, values.at(i));
        s.copy += '\n';
        s.pendingCodes.insert(code);
        return ++s.pendingRows < kRowsPerFlush || flushNow();
    }
    const auto failure = [&] {
        if (error)
            *error = lastError(s.db);
        return false;
    };
    if (!s.find || !s.update || !s.insert || m_codeColumn < 0)
        return failure();
    // SQLite reads a zero-length text with a null pointer as NULL; the stored text is empty.
    static const char kEmpty[] = "";
    const auto bind = [](sqlite3_stmt* st, int index, QByteArrayView text) {
        sqlite3_bind_text(st, index, text.data() ? text.data() : kEmpty, int(text.size()), SQLITE_STATIC);
    };
    // The stored row: from the scan when it holds it (no lookup of our own), otherwise found by code.
    const bool fromScan = scan && scan->d->finalRowKnown && scan->d->finalColumns.size() == values.size();
    sqlite3_stmt* stored = fromScan ? scan->d->select->get() : s.find.get();
    const int rowidColumn = fromScan ? int(scan->d->fields.size()) + answers::kItemCount : 0;
    bool exists = false;
    if (fromScan) {
        exists = sqlite3_column_type(stored, rowidColumn) != SQLITE_NULL;
    } else {
        sqlite3_reset(stored);
        bind(stored, 1, values.at(m_codeColumn));
        const int found = sqlite3_step(stored);
        if (found != SQLITE_ROW && found != SQLITE_DONE) {
            sqlite3_reset(stored);
            return failure();
        }
        exists = found == SQLITE_ROW;
    }
    const sqlite3_int64 rowid = exists ? sqlite3_column_int64(stored, rowidColumn) : 0;
    bool same = exists;
    for (int i = 0; i < values.size() && same; ++i) {
        if (i == m_codeColumn)
            continue;
        const QByteArrayView wanted = values.at(i);
        const int column = rowidColumn + 1 + i;
        same = sqlite3_column_type(stored, column) == SQLITE_TEXT &&
               sqlite3_column_bytes(stored, column) == int(wanted.size()) &&
               (wanted.isEmpty() || memcmp(sqlite3_column_text(stored, column), wanted.data(), wanted.size()) == 0);
    }
    if (!fromScan)
        sqlite3_reset(stored);
    if (same)
        return true;
    sqlite3_stmt* write = exists ? s.update.get() : s.insert.get();
    sqlite3_reset(write);
    int index = 1;
    for (int i = 0; i < values.size(); ++i) {
        if (!(exists && i == m_codeColumn))
            bind(write, index++, values.at(i));
    }
    if (exists)
        sqlite3_bind_int64(write, index, rowid);
    const int status = sqlite3_step(write);
    sqlite3_reset(write);
    if (status != SQLITE_DONE)
        return failure();
    const QByteArrayView code = values.at(m_codeColumn);
    m_written.emplace_back(code.data(), code.size());
    return true;
}

} // namespace velor
