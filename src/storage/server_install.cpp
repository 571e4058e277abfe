#include "storage/server_install.h"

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
            if (!server.exec(schema::createTableSql(table, Engine::PostgreSQL)))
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
        for (const QString& sql : schema::createIndexSql(table, Engine::PostgreSQL)) {
            if (!server.exec(sql))
                return fail();
        }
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
