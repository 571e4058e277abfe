/*
 * Moves the examinee tables and the audit trail from a local database to the server inside one
 * server transaction. migrateToServer first refuses repeated codes, missing tables and tables that
 * already hold rows, then copies table by table. After each copy it compares row counts and
 * per-row digests of both sides. The copy and the digests share one column list and one ordering
 * by key, which is what lets rows be compared by position. The trail follows the tables, then an
 * entry describing the move, and the commit comes last.
 */
#include "storage/server_migration.h"

#include "storage/audit_trail.h"
#include "storage/database.h"
#include "storage/examinee_listing.h"
#include "storage/schema.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace velor {

namespace {

// The columns of a table that both sides have, key first, in the table's order.
QStringList sharedColumns(Database& local, Database& server, const TableSchema& table)
{
    QStringList columns;
    // The key has to stay in front: selectAll orders by the first column, and copyTable sends
    // value 0 as a number and names that column when it sets the sequence.
    for (const QString& name : QStringList{table.keyColumn} + table.textColumns + table.realColumns) {
        if (!local.column(table.name, name).isEmpty() && !server.column(table.name, name).isEmpty())
            columns << name;
    }
    return columns;
}

// Needs at least one column, since the first one is the sort key. Without the ORDER BY, the two
// databases could return equal rows in different orders and the digest lists would not match.
QString selectAll(const QString& table, const QStringList& columns)
{
    QStringList quoted;
    for (const QString& c : columns)
        quoted << quoteIdentifier(c);
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(quoted.join(u','), quoteIdentifier(table), quoteIdentifier(columns.first()));
}

// Each value gets a marker byte, and text also gets its length in UTF-8 bytes, so neighbouring
// values cannot run together. The values "ab","c" are hashed as 2:ab 1:c and "a","bc" as 1:a 2:bc,
// each behind its marker. NULL is the lone byte 1, while empty text is byte 2 followed by "0:".
// Values are compared as text, so the two databases may return a key in different number types.
QByteArray digestOf(const QSqlQuery& q, int columns)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (int i = 0; i < columns; ++i) {
        const QVariant v = q.value(i);
        if (v.isNull()) {
            hash.addData(QByteArrayView("\x01", 1));
        } else {
            const QByteArray text = v.toString().toUtf8();
            hash.addData(QByteArrayView("\x02", 1));
            hash.addData(QByteArray::number(text.size()));
            hash.addData(QByteArrayView(":", 1));
            hash.addData(text);
        }
    }
    return hash.result();
}

// Returns -1 when the query fails. The callers need no separate check: -1 is neither the 0
// required before the copy nor a possible number of copied rows.
qint64 rowCount(Database& db, const QString& table)
{
    QSqlQuery q(db.handle());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(table))) && q.next()
               ? q.value(0).toLongLong()
               : -1;
}

// Codes IDE holds more than once: the server keeps codes unique, so such a file cannot move as it is.
QStringList repeatedCodes(Database& local)
{
    QSqlQuery q(local.handle());
    QStringList codes;
    // GROUP BY puts all NULL codes in one group, so two examinees without a code are reported too.
    // The limit keeps the error message to 20 codes.
    if (q.exec(
            QStringLiteral("SELECT \"Code\" FROM \"IDE\" GROUP BY \"Code\" HAVING COUNT(*) > 1 ORDER BY 1 LIMIT 20"))) {
        while (q.next())
            codes << (q.value(0).isNull() ? QStringLiteral("(خالي)") : q.value(0).toString());
    }
    return codes;
}

// Copies one table with COPY: the file is read once, row by row, and streamed to the server.
bool copyTable(Database& local, Database& server, const QString& table, const QStringList& columns, qint64* copied,
               QString* reason)
{
    QSqlQuery read(local.handle());
    // Forward-only reading keeps Qt from caching rows already passed, so a large table is not held
    // in memory during the copy.
    read.setForwardOnly(true);
    if (!read.exec(selectAll(table, columns))) {
        *reason = read.lastError().text();
        return false;
    }
    const int perRow = int(columns.size());
    const bool sent = server.copyIn(
        table, columns,
        [&](QByteArray& rows) {
            // The counter is tested before read.next(); the other way round, a row would be
            // fetched and dropped at the end of each full batch. With 1200 rows the batches are
            // 500, 500 and 200, and a further call adds nothing and returns false.
            for (int n = 0; n < 500 && read.next(); ++n) {
                // The key as a number; everything else as the text the program wrote (NULL stays NULL).
                const QString key = QString::number(read.value(0).toLongLong());
                Database::appendCopyField(rows, true, &key);
                for (int i = 1; i < perRow; ++i) {
                    const QVariant v = read.value(i);
                    const QString text = v.toString();
                    Database::appendCopyField(rows, false, v.isNull() ? nullptr : &text);
                }
                rows += '\n';
            }
            return !rows.isEmpty();
        },
        copied);
    // read.next() returns false both at the end of the rows and on a read error, so a broken read
    // looks like a shorter table to the callback. This check tells them apart, even when the
    // sending itself succeeded.
    if (read.lastError().isValid()) {
        *reason = read.lastError().text();
        return false;
    }
    if (!sent) {
        *reason = server.lastError();
        return false;
    }
    // New rows on the server are numbered after the copied ones.
    QSqlQuery sequence(server.handle());
    // Rows copied with explicit keys do not advance the sequence. The false makes setval's number
    // the next one handed out: a highest key of 57 gives 58, and an empty table gives 1.
    // pg_get_serial_sequence parses its first argument as an identifier, hence the quotes, but
    // takes the column name literally.
    if (!sequence.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                      "COALESCE((SELECT MAX(%3) FROM %4), 0) + 1, false)")
                           .arg(quoteIdentifier(table), columns.first(), quoteIdentifier(columns.first()),
                                quoteIdentifier(table)))) {
        *reason = sequence.lastError().text();
        return false;
    }
    return true;
}

// The file's trail goes over as it is, so the examinees' history and its chain continue on the
// server; a server whose trail has entries already keeps its own.
bool copyTrail(Database& local, Database& server, QString* reason)
{
    QSqlQuery count(server.handle());
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM \"audit\"")) || !count.next()) {
        *reason = count.lastError().text();
        return false;
    }
    if (count.value(0).toLongLong() != 0)
        return true;
    const std::optional<std::vector<AuditEntry>> entries = readAuditTrail(local, {}, reason);
    if (!entries)
        return false;
    if (entries->empty())
        return true;
    // Lives outside the callback so that each batch resumes where the previous one stopped.
    size_t next = 0;
    const bool sent = server.copyIn(
        QStringLiteral("audit"),
        {QStringLiteral("Seq"), QStringLiteral("Time"), QStringLiteral("Account"), QStringLiteral("Host"),
         QStringLiteral("Code"), QStringLiteral("Event"), QStringLiteral("Details"), QStringLiteral("Hash")},
        [&](QByteArray& rows) {
            for (int n = 0; n < 500 && next < entries->size(); ++n, ++next) {
                const AuditEntry& e = (*entries)[next];
                const QString sequence = QString::number(e.sequence);
                Database::appendCopyField(rows, true, &sequence);
                // The order of these fields must match the column list given to copyIn above,
                // after Seq.
                for (const QString* field : {&e.time, &e.account, &e.host, &e.code, &e.event, &e.details, &e.hash})
                    Database::appendCopyField(rows, false, field);
                rows += '\n';
            }
            return !rows.isEmpty();
        });
    if (!sent)
        *reason = server.lastError();
    return sent;
}

} // namespace

// A failed query returns an empty list, just as an empty table does, so callers must look at
// *error. It is left untouched on success.
QList<QByteArray> rowDigests(Database& db, const QString& table, const QStringList& columns, QString* error)
{
    QList<QByteArray> digests;
    QSqlQuery q(db.handle());
    q.setForwardOnly(true);
    if (!q.exec(selectAll(table, columns))) {
        if (error)
            *error = q.lastError().text();
        return digests;
    }
    while (q.next())
        digests << digestOf(q, int(columns.size()));
    return digests;
}

bool migrateToServer(Database& local, Database& server, MigrationReport* report, QString* error)
{
    const QString target = server.path();
    // Fills only the message and sends nothing to the server; undoing a partial copy rests on the
    // transaction object below.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("انتقال آزمودني ها به سرور %1 انجام نشد و چيزي روي سرور نماند؛ فايل محلي "
                                    "دست نخورده است.\n%2")
                         .arg(target, why);
        return false;
    };
    const QStringList repeated = repeatedCodes(local);
    if (!repeated.isEmpty()) {
        return fail(QStringLiteral("اين کدها در فايل محلي بيش از يک بار ثبت شده اند و سرور هر کد را يک بار "
                                   "مي پذيرد: %1")
                        .arg(repeated.join(QStringLiteral("، "))));
    }
    server.forgetSchema();
    for (const TableSchema& table : schema::examineeTables()) {
        if (!server.hasTable(table.name))
            return fail(QStringLiteral("جدول %1 روي سرور نيست؛ ابتدا velor-cli install --server را اجرا کنيد.")
                            .arg(table.name));
        const qint64 rows = rowCount(server, table.name);
        if (rows != 0)
            return fail(QStringLiteral("جدول %1 روي سرور خالي نيست (%2 سطر)؛ انتقال فقط به پايگاه داده خالي "
                                       "انجام مي شود.")
                            .arg(table.name)
                            .arg(rows));
        if (!local.hasTable(table.name))
            return fail(QStringLiteral("جدول %1 در فايل محلي %2 نيست.").arg(table.name, local.path()));
    }

    Transaction transaction(server);
    if (!transaction.isOpen())
        return fail(server.failureText());
    MigrationReport done;
    for (const TableSchema& table : schema::examineeTables()) {
        const QStringList columns = sharedColumns(local, server, table);
        qint64 copied = 0;
        QString reason;
        if (!copyTable(local, server, table.name, columns, &copied, &reason))
            return fail(server.connectionLost() ? server.failureText() : reason);
        // Read back before the commit: the server must hold exactly the file's rows.
        const qint64 there = rowCount(server, table.name);
        // The first comparison catches server rows that did not come from this copy, such as one
        // added after the emptiness check, which ran before the transaction. The second catches a
        // local table whose count differs from what was read.
        if (there != copied || there != rowCount(local, table.name))
            return fail(QStringLiteral("تعداد سطرهاي جدول %1 روي سرور (%2) با فايل محلي (%3) يکي نيست.")
                            .arg(table.name)
                            .arg(there)
                            .arg(rowCount(local, table.name)));
        // The copy went through IDE's triggers: the count the server keeps must agree.
        if (table.name == u"IDE") {
            const qint64 kept = ExamineeListing(server).count();
            if (kept != copied)
                return fail(QStringLiteral("شمار آزمودني ها که سرور نگه مي دارد (%1) با سطرهاي جدول IDE (%2) يکي "
                                           "نيست.")
                                .arg(kept)
                                .arg(copied));
        }
        // Shared by both calls: since success does not clear it, an error from the first is still
        // seen after the second.
        QString digestError;
        const QList<QByteArray> mine = rowDigests(local, table.name, columns, &digestError);
        const QList<QByteArray> theirs = rowDigests(server, table.name, columns, &digestError);
        if (!digestError.isEmpty())
            return fail(digestError);
        if (mine != theirs) {
            qsizetype row = 0;
            // Stops at the first difference, or at the end of the shorter list: with 3 local and 2
            // matching server digests it stops at 2 and the message names row 3. That number is a
            // position in key order, not a key.
            while (row < mine.size() && row < theirs.size() && mine[row] == theirs[row])
                ++row;
            return fail(QStringLiteral("سطر %1 جدول %2 روي سرور با فايل محلي يکي نيست.").arg(row + 1).arg(table.name));
        }
        done.rows << qMakePair(table.name, copied);
    }
    QString trailError;
    if (!copyTrail(local, server, &trailError))
        return fail(trailError);
    QJsonArray moved;
    for (const auto& [table, rows] : done.rows)
        moved.append(QJsonObject{{QStringLiteral("table"), table}, {QStringLiteral("rows"), rows}});
    const QFileInfo file(local.path());
    // Has to come after copyTrail, which skips the local trail once the server's audit table has
    // any entry. The file's name, size and digest identify the source of the rows.
    if (!appendAuditEntry(server, QString(), AuditEvent::MigratedToServer,
                          {{QStringLiteral("file"), file.fileName()},
                           {QStringLiteral("size"), file.size()},
                           {QStringLiteral("blake2b"), fileDigest(local.path())},
                           {QStringLiteral("rows"), moved}},
                          &trailError))
        return fail(trailError);
    if (!transaction.commit())
        return fail(server.failureText());
    // Filled only after the commit, so a failed move leaves the caller's report as it was.
    if (report)
        *report = done;
    return true;
}

} // namespace velor
