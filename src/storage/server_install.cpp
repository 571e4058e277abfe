#include "storage/server_install.h"

#include "storage/audit_trail.h"
#include "storage/database.h"
#include "storage/schema.h"

#include <QSqlQuery>

namespace velor {

namespace {

bool indexExists(Database& server, const QString& name)
{
    QSqlQuery q(server.handle());
    q.prepare(QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = ?"));
    q.addBindValue(name);
    return q.exec() && q.next();
}

bool functionExists(Database& server, const QString& name)
{
    QSqlQuery q(server.handle());
    q.prepare(QStringLiteral("SELECT 1 FROM pg_proc WHERE pronamespace = current_schema()::regnamespace "
                             "AND proname = ?"));
    q.addBindValue(name);
    return q.exec() && q.next();
}

bool triggerExists(Database& server, const QString& table, const QString& name)
{
    QSqlQuery q(server.handle());
    q.prepare(QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgrelid = to_regclass(?) AND tgname = ?"));
    q.addBindValue(quoteIdentifier(table));
    q.addBindValue(name);
    return q.exec() && q.next();
}

// PostgreSQL keeps no row count, and COUNT(*) of IDE reads its whole index: several milliseconds at a
// hundred thousand examinees, on every opening of the lookup list. The server keeps the count itself
// in a one-row table, brought up to date by IDE's own statement triggers in the writer's transaction
// (a rolled-back registration counts nothing). Writers that add or delete examinees at the same
// moment queue on the count's row until the first commits, a few milliseconds at most.
// A server installed before this gains the count here, counted while IDE is locked against writes
// so that no registration of another workstation slips between the count and the triggers.
bool installKeptCount(Database& server, QStringList& made)
{
    const QString table = quoteIdentifier(QLatin1String(schema::kKeptCountTable));
    const QString function = QStringLiteral("IDE_Count_Change");
    if (!server.exec(QStringLiteral("LOCK TABLE \"IDE\" IN SHARE ROW EXCLUSIVE MODE")))
        return false;
    if (!server.hasTable(QLatin1String(schema::kKeptCountTable))) {
        if (!server.exec(QStringLiteral("CREATE TABLE %1 (\"Rows\" BIGINT NOT NULL)").arg(table)))
            return false;
        made << QStringLiteral("table %1").arg(QLatin1String(schema::kKeptCountTable));
    }
    if (!functionExists(server, function))
        made << QStringLiteral("function %1").arg(function);
    // Replaced on every install, so a server always runs this release's version of it.
    if (!server.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                                    "BEGIN\n"
                                    "  IF TG_OP = 'INSERT' THEN\n"
                                    "    UPDATE %2 SET \"Rows\" = \"Rows\" + (SELECT COUNT(*) FROM added);\n"
                                    "  ELSIF TG_OP = 'DELETE' THEN\n"
                                    "    UPDATE %2 SET \"Rows\" = \"Rows\" - (SELECT COUNT(*) FROM removed);\n"
                                    "  ELSE\n"
                                    "    UPDATE %2 SET \"Rows\" = 0;\n"
                                    "  END IF;\n"
                                    "  RETURN NULL;\n"
                                    "END $$")
                         .arg(quoteIdentifier(function), table)))
        return false;
    const struct {
        const char* name;
        const char* when;
    } triggers[] = {
        {"IDE_Count_Insert", "AFTER INSERT ON \"IDE\" REFERENCING NEW TABLE AS added FOR EACH STATEMENT"},
        {"IDE_Count_Delete", "AFTER DELETE ON \"IDE\" REFERENCING OLD TABLE AS removed FOR EACH STATEMENT"},
        {"IDE_Count_Truncate", "AFTER TRUNCATE ON \"IDE\" FOR EACH STATEMENT"},
    };
    for (const auto& t : triggers) {
        const QString name = QLatin1String(t.name);
        if (triggerExists(server, QStringLiteral("IDE"), name))
            continue;
        if (!server.exec(QStringLiteral("CREATE TRIGGER %1 %2 EXECUTE FUNCTION %3()")
                             .arg(quoteIdentifier(name), QLatin1String(t.when), quoteIdentifier(function))))
            return false;
        made << QStringLiteral("trigger %1").arg(name);
    }
    // Counted again on every install, under the lock: exact whatever happened to the table before.
    return server.exec(QStringLiteral("DELETE FROM %1").arg(table)) &&
           server.exec(QStringLiteral("INSERT INTO %1 (\"Rows\") SELECT COUNT(*) FROM \"IDE\"").arg(table));
}

} // namespace

bool installServerSchema(Database& server, QStringList* created, QString* error)
{
    bool open = false;
    const auto fail = [&] {
        const QString reason = server.lastError();
        if (open)
            server.rollback();
        server.forgetSchema();
        if (error)
            *error = QStringLiteral("ساختن جدول هاي آزمودني ها روي سرور %1 انجام نشد:\n%2").arg(server.path(), reason);
        return false;
    };
    open = server.transaction();
    if (!open)
        return fail();
    server.forgetSchema();
    QStringList made;
    for (const TableSchema& table : schema::examineeTables()) {
        const QStringList existing = server.columns(table.name);
        if (existing.isEmpty()) {
            if (!server.exec(schema::createTableSql(table, SqlDialect::server())))
                return fail();
            made << QStringLiteral("table %1").arg(table.name);
        } else {
            // A table from an older release gains the columns added since (as IDE gained Taf).
            for (const QString& column : table.textColumns) {
                if (existing.contains(column))
                    continue;
                if (!server.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT")
                                     .arg(quoteIdentifier(table.name), quoteIdentifier(column))))
                    return fail();
                made << QStringLiteral("column %1.%2").arg(table.name, column);
            }
        }
        for (const QString& column : table.indexed) {
            const QString name = table.name + u'_' + column;
            if (indexExists(server, name))
                continue;
            made << QStringLiteral("index %1").arg(name);
        }
        for (const QString& sql : schema::createIndexSql(table, SqlDialect::server())) {
            if (!server.exec(sql))
                return fail();
        }
    }
    if (!installKeptCount(server, made))
        return fail();
    if (!server.hasTable(QStringLiteral("audit"))) {
        for (const QString& sql : serverAuditTableSql()) {
            if (!server.exec(sql))
                return fail();
        }
        made << QStringLiteral("table audit");
    }
    open = false;
    if (!server.commit())
        return fail();
    server.forgetSchema();
    if (created)
        *created = made;
    return true;
}

QStringList serverSchemaProblems(Database& server)
{
    QStringList problems;
    server.forgetSchema();
    for (const TableSchema& table : schema::examineeTables()) {
        const QStringList existing = server.columns(table.name);
        if (existing.isEmpty()) {
            problems << QStringLiteral("جدول %1 روي سرور %2 وجود ندارد").arg(table.name, server.path());
            continue;
        }
        for (const QString& column : table.textColumns) {
            if (!existing.contains(column))
                problems << QStringLiteral("ستون %1 در جدول %2 روي سرور %3 وجود ندارد")
                                .arg(column, table.name, server.path());
        }
    }
    if (!problems.isEmpty())
        problems << QStringLiteral("جدول ها را با دستور velor-cli install --server بسازيد.");
    return problems;
}

} // namespace velor
