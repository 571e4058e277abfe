/*
 * Checks or lists the audit trail of the examinee database for the command line. The arguments are
 * judged in full before the database is opened, so a usage mistake returns 2 without touching any
 * data. Both subcommands then open the same database and part ways: one asks for a verdict on the
 * chain, the other reads the entries that fit the query and prints them or writes them to a file.
 * A failure from there on returns 1, with its reason passed to err.
 */
#include "cli/audit_commands.h"

#include "registry/persian_calendar.h"
#include "storage/audit_trail.h"
#include "storage/database.h"
#include "storage/program_databases.h"

#include <QDate>
#include <QSaveFile>

namespace velor::cli {

namespace {

// A day as the program shows it (Persian, 1403/09/24) or as ISO (2024-12-14).
std::optional<QDate> dayOf(const QString& text)
{
    const QDate iso = QDate::fromString(text, Qt::ISODate);
    if (iso.isValid())
        return iso;
    // Reached only when the text is no ISO date; a text that fits neither form gives nullopt,
    // which auditCommand reports as a bad date.
    const std::optional<PersianDate> persian = persian::parseDate(text);
    return persian ? persian::toGregorian(*persian) : std::nullopt;
}

} // namespace

int auditCommand(const QStringList& args, const QString& folder, const std::function<void(const QString&)>& out,
                 const std::function<void(const QString&)>& err)
{
    const auto usage = [&] {
        err(QStringLiteral("usage: velor-cli audit verify | velor-cli audit show [CODE] [--since DATE] [--csv FILE]"));
        return 2;
    };
    if (args.size() < 3)
        return usage();
    const QString what = args[2];
    AuditQuery query;
    QString csv;
    if (what == u"show") {
        for (int i = 3; i < args.size(); ++i) {
            // An option counts only when a word follows it. A trailing --since or --csv falls
            // through to usage, since its dash keeps it from being taken as the CODE; so does a
            // second bare word.
            if (args[i] == u"--since" && i + 1 < args.size()) {
                query.since = dayOf(args[++i]);
                if (!query.since) {
                    err(QStringLiteral("تاريخ شناخته نشد: %1 (مانند 1403/09/24 يا 2024-12-14)").arg(args[i]));
                    return 2;
                }
            } else if (args[i] == u"--csv" && i + 1 < args.size()) {
                csv = args[++i];
            } else if (!args[i].startsWith(u'-') && query.code.isEmpty()) {
                query.code = args[i];
            } else {
                return usage();
            }
        }
    } else if (what != u"verify" || args.size() != 3) {
        return usage();
    }

    QString error;
    const std::unique_ptr<Database> db = openExamineeDatabase(folder, &error);
    if (!db) {
        err(error);
        return 1;
    }
    if (what == u"verify") {
        const std::optional<AuditVerdict> verdict = verifyAuditTrail(*db, &error);
        if (!verdict) {
            err(error);
            return 1;
        }
        // An empty verdict above means the trail could not be checked; here it was checked and an
        // entry did not fit. Both return 1.
        if (!verdict->ok) {
            err(QStringLiteral("first bad entry: %1").arg(verdict->firstBad));
            err(verdict->reason);
            return 1;
        }
        out(QStringLiteral("ok: %1 entries").arg(verdict->entries));
        if (!verdict->lastHash.isEmpty())
            out(QStringLiteral("last hash: %1").arg(verdict->lastHash));
        return 0;
    }

    const std::optional<std::vector<AuditEntry>> entries = readAuditTrail(*db, query, &error);
    if (!entries) {
        err(error);
        return 1;
    }
    if (!csv.isEmpty()) {
        QSaveFile file(csv);
        // QSaveFile writes beside the target and renames on commit, so a failure at one of these
        // steps leaves an existing file as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(auditCsv(*entries)) < 0 || !file.commit()) {
            err(QStringLiteral("فايل %1 نوشته نشد: %2").arg(csv, file.errorString()));
            return 1;
        }
        out(QStringLiteral("%1 entries written to %2").arg(entries->size()).arg(csv));
        return 0;
    }
    for (const AuditEntry& e : *entries) {
        // The strings go in through one arg call, which replaces in a single pass: a "%5" inside
        // an account or a details text stays as it is.
        out(QStringLiteral("%1\t%2\t%3@%4\t%5\t%6\t%7")
                .arg(e.sequence)
                .arg(e.time, e.account, e.host, e.code.isEmpty() ? QStringLiteral("-") : e.code, e.event,
                     auditDetailsText(e)));
    }
    return 0;
}

} // namespace velor::cli
