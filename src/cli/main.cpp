// velor-cli: the program's logic from the command line, on the same program folder as the windows.
#include "capture/answer_workbook.h"
#include "capture/capture_messages.h"
#include "cli/audit_commands.h"
#include "cli/backup_commands.h"
#include "cli/release_commands.h"
#include "cli/report_command.h"
#include "cli/score_output.h"
#include "content/content_check.h"
#include "content/installer.h"
#include "content/inventory_content.h"
#include "interpretation/systemic.h"
#include "isolation/reader_process.h"
#include "registry/examinee_selection.h"
#include "registry/persian_calendar.h"
#include "registry/registration.h"
#include "scoring/batch_scoring.h"
#include "scoring/scoring_session.h"
#include "shell/single_instance.h"
#include "storage/content_store.h"
#include "storage/database.h"
#include "storage/durable_file.h"
#include "storage/examinee_listing.h"
#include "storage/examinee_store.h"
#include "storage/program_databases.h"
#include "storage/program_folder.h"
#include "storage/regular_file.h"
#include "storage/schema.h"
#include "storage/server_install.h"
#include "storage/server_migration.h"
#include "storage/server_settings.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTime>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

using namespace velor;

namespace {

// Writes UTF-8 whatever the locale is, and adds no line end; out and err below add one. The size
// is passed along, so a NUL in the text does not cut it short.
void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// out and err are also handed to the audit, backup, restore and report commands as their printers,
// which is how results there reach stdout and problems stderr.
void out(const QString& line)
{
    print(stdout, line + u'\n');
}
void err(const QString& line)
{
    print(stderr, line + u'\n');
}

// A raw string, so line breaks and quotes print as they stand. It is kept by hand: a command added
// to the chain in main needs its entry here as well.
const char* kUsage = R"(usage: velor-cli [--program-folder DIR] COMMAND [options]

commands:
  jalali YYYY-MM-DD [--format N]   Persian date text of a Gregorian date (formats 0-4, default 0)
  install [--server]               create whatever is missing of the program folder; with
                                   --server also the examinee tables on the server of server.ini
  migrate-to-server                copy every examinee of the main file into the empty server
                                   database of server.ini, in one transaction, then compare the
                                   counts and every row; the local file is kept
  refresh-content                  replace item texts, norms and paragraphs of an installation
                                   with the built-in content; examinee rows are not touched
  check-data [--data DIR]          check the inventory content (built in, or the data folder DIR)
                                   and the installed program folder
  show-data --json                 the scoring data in use: key, norms, fixed tables, paragraphs
  register --code C --first-name F --last-name L --gender G --age N --marital M --education E
           --inpatient I --group X
                                   register an examinee with the registration panel's checks, dated now
  store-answers CODE --answers A   store an examinee's 175 answers (A as for score-answers)
  score CODE [--json]              quick-score one examinee and store the final scores
  score-answers --answers A --gender G --age N --marital M --education E --inpatient I [--json]
                                   quick-score a protocol given here; nothing is stored.
                                   A: 175 characters, "0" for unanswered, otherwise the stored answer
  batch-score [--csv FILE]         score every examinee and store the final scores, in one transaction
  audit verify                     check the audit trail's chain of hashes; exits 1 naming the first
                                   entry that does not fit
  audit show [CODE] [--since DATE] [--csv FILE]
                                   the history of every change (of one examinee), printed or as CSV;
                                   DATE as the program shows it (1403/09/24) or as 2024-12-14
  blank-workbook FILE              write the blank answer workbook (.xlsx) for examinees to fill in
  backup [--seal] [--replace] [--passphrase-file PFILE] FILE
                                   back up the main file to FILE (a consistent copy, checked before
                                   it is kept), also while the program runs; --seal encrypts it
                                   with a passphrase; --replace overwrites an existing FILE
  restore [--yes] [--passphrase-file PFILE] FILE
                                   put the backup FILE back as the main file, with the backup
                                   window's checks; refused while the program runs in the folder;
                                   --yes skips the question. A sealed backup asks for its passphrase.
                                   Passphrases come from the first line of PFILE or are typed at the
                                   terminal without echo, never from the command line.
                                   Exit status: 0 done, 1 refused or failed (nothing changed), 2 usage
  report CODE [--pdf FILE] [--docx FILE] [--compare EARLIER]
                                   the profile report of a scored examinee as PDF and/or Word document,
                                   with the comparison with an earlier testing as a second page
  report --since DATE --until DATE --out DIR [--pdf] [--docx]
                                   the reports of every examinee tested in those days (Jalali dates),
                                   one file per examinee, named by code and name
  check-file FILE [--kind K] [--json]
                                   read a file from outside (workbook, answer file or backup; K is
                                   workbook, answer-file or backup, told from the file otherwise) in
                                   the same isolated reader the windows use, and tell what the
                                   window would do; exits 1 when it would refuse the file
  keygen [--key SECRETKEYFILE]     make a release key pair: the secret key goes into SECRETKEYFILE
                                   (default velor-release.key, never overwritten), the public key
                                   is printed
  sign-release --key SECRETKEYFILE [--version N] [--name NAME] FILE
                                   write FILE.manifest, the signed manifest an installer is
                                   published with: release N (default this program's packed
                                   version), published name (default velor_amd64.deb), size, digest
  verify-release [--manifest M] [--public-key KEY] [--against N] FILE
                                   check an installer and its manifest (default FILE.manifest)
                                   with the built-in key; exits 0 when genuine and newer than N
                                   (default this program's version), 3 when genuine but not newer,
                                   1 when refused

The program folder is the folder of velor-cli unless --program-folder or VELOR_HOME says otherwise.
)";

// Returns the status of a usage mistake, so that a command can end with return usage().
int usage()
{
    print(stderr, QString::fromUtf8(kUsage));
    return 2;
}

// The value after `name` in args, or fallback.
QString option(const QStringList& args, const QString& name, const QString& fallback = QString())
{
    // The first occurrence counts, and the word after it is the value whatever it looks like, even
    // if it starts with dashes. When the name is the last word there is no value and the fallback
    // is returned.
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

int jalali(const QStringList& args)
{
    if (args.size() < 3)
        return usage();
    const QDate date = QDate::fromString(args[2], Qt::ISODate);
    // toInt clears formatOk for text such as "2x", which would otherwise count as format 0. A
    // whole number of any size is passed on to dateText.
    bool formatOk = false;
    const int format = option(args, "--format", "0").toInt(&formatOk);
    if (!date.isValid() || !formatOk) {
        err(QStringLiteral("velor-cli: expected a date YYYY-MM-DD and a whole format number"));
        return 2;
    }
    out(persian::dateText(date, format));
    return 0;
}

// Turns the outcome of install and refresh-content into lines and an exit status. The created
// paths are listed even when there were errors, so a half-finished run shows how far it came;
// doneWord is the verb put before each path.
int report(const InstallReport& r, const QString& doneWord)
{
    for (const QString& path : r.created)
        out(doneWord + u' ' + path);
    for (const QString& error : r.errors)
        err(QStringLiteral("error: ") + error);
    return r.ok() ? 0 : 1;
}

// The server that server.ini of the folder names; says why on stderr when there is none.
std::optional<ServerSettings> requiredServerSettings(const QString& folder)
{
    QString error;
    std::optional<ServerSettings> settings = readServerSettings(folder, &error);
    // An empty error means that nothing went wrong but no server is named, which gets a text of
    // its own; a filled one says why the settings could not be used.
    if (!settings)
        err(error.isEmpty() ? QStringLiteral("velor-cli: no %1 in %2 names a server").arg(server::kSettingsFile, folder)
                            : error);
    return settings;
}

int install(const QStringList& args, const QString& folder)
{
    const InstallReport r = installMissing(folder, InventoryContent::builtIn());
    out(QStringLiteral("program folder %1: %2 created, %3 kept").arg(folder).arg(r.created.size()).arg(r.kept.size()));
    const int status = report(r, QStringLiteral("created"));
    // The server is only turned to once the local folder is complete. A failure there ends the
    // command with its status, even when --server was given.
    if (status != 0 || !args.contains(QStringLiteral("--server")))
        return status;
    QString error;
    const std::optional<ServerSettings> settings = requiredServerSettings(folder);
    if (!settings)
        return 1;
    std::unique_ptr<Database> db = Database::openServer(*settings, &error);
    QStringList created;
    // The test of db comes first, so installServerSchema is not called without a connection.
    // Either failure has left its reason in error.
    if (!db || !installServerSchema(*db, &created, &error)) {
        err(error);
        return 1;
    }
    for (const QString& what : created)
        out(QStringLiteral("created on the server: ") + what);
    out(QStringLiteral("server %1: %2 created").arg(settings->describe()).arg(created.size()));
    return 0;
}

int refresh(const QString& folder)
{
    return report(refreshContent(folder, InventoryContent::builtIn()), QStringLiteral("refreshed"));
}

bool hasFlag(const QStringList& args, const QString& flag)
{
    return args.contains(flag);
}

// Gives null when the file is not there, which show-data and score-answers take as the sign to use
// the built-in content. A command that cannot do without the file uses openRequired.
std::unique_ptr<Database> openIfPresent(const QString& folder, DbFile file)
{
    const QString path = programPath(folder, schema::fileName(file));
    if (!QFileInfo::exists(path))
        return nullptr;
    QString error;
    return Database::open(path, &error);
}

// Says on stderr why a file could not be opened, so a caller that gets null only has to return 1.
std::unique_ptr<Database> openRequired(const QString& folder, DbFile file)
{
    QString error;
    auto db = Database::open(programPath(folder, schema::fileName(file)), &error);
    if (!db)
        err(error);
    return db;
}

// Copies the examinees of the folder's main file to the (empty) server that server.ini names.
int migrateToServerCommand(const QString& folder)
{
    QString error;
    // The settings and the local file come before the connection, so a mistake on this side shows
    // without waiting for the server.
    const std::optional<ServerSettings> settings = requiredServerSettings(folder);
    if (!settings)
        return 1;
    auto local = openRequired(folder, DbFile::Main);
    if (!local)
        return 1;
    std::unique_ptr<Database> db = Database::openServer(*settings, &error);
    MigrationReport report;
    // Success here covers the copy and its comparison together, so the lines below are printed
    // only when every table has passed both.
    if (!db || !migrateToServer(*local, *db, &report, &error)) {
        err(error);
        return 1;
    }
    for (const auto& [table, rows] : report.rows)
        out(QStringLiteral("%1: %2 rows copied and checked").arg(table).arg(rows));
    out(QStringLiteral("server %1: every examinee copied; the local file %2 is kept")
            .arg(settings->describe(), local->path()));
    return 0;
}

// The examinees: the clinic's server when server.ini names one, else the folder's main file.
std::unique_ptr<Database> openExaminees(const QString& folder)
{
    QString error;
    auto db = openExamineeDatabase(folder, &error);
    if (!db)
        err(error);
    return db;
}

// Norms of the installation when there is one, otherwise the built-in content.
std::optional<ScoringData> scoringData(Database* norms)
{
    // A null pointer stands for an installation without norms. The built-in content is used in
    // either case; a norms database is read in addition to it.
    const InventoryContent& content = InventoryContent::builtIn();
    if (!norms)
        return ScoringData::fromContent(content);
    QString error;
    auto data = ScoringData::fromNormsDatabase(content, *norms, &error);
    if (!data)
        err(error);
    return data;
}

// Paragraphs of the installed library when there is one, otherwise the built-in content.
std::function<std::optional<QString>(const QString&)> paragraphSource(Database* library)
{
    // The function returned for a database keeps the bare pointer, so the database has to stay
    // open for as long as the function is used. The built-in lookup marks an unknown code by an
    // empty text, which is turned into nullopt here so that both sources report a missing
    // paragraph in the same way.
    if (!library) {
        return [](const QString& code) -> std::optional<QString> {
            const QString text = InventoryContent::builtIn().paragraph(code);
            return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        };
    }
    return [library](const QString& code) -> std::optional<QString> { return paragraph(*library, code); };
}

// Gathers what the printing needs. The order matters: the code types come from the record, and the
// interpretation from the record and those codes. The result points to the caller's sheet instead
// of copying it, so the sheet must outlive it; both callers print it in the same statement. The
// messages are taken from the sink as they are now, so scoring has to be over.
ScoredProtocol finish(const ScoreSheet& sheet, const ProfileRecord& record, const RecordingSink& sink,
                      Database* library)
{
    ScoredProtocol p;
    p.sheet = &sheet;
    p.record = record;
    p.codes = computeCodeTypes(codeTypeInputFor(record));
    InterpretationInput in = interpretationInputFor(record, p.codes);
    in.paragraph = paragraphSource(library);
    p.interpretation = BuildSystemicInterpretation(in);
    p.messages = sink.messages;
    return p;
}

// Returns 0 so that a caller can pass it on as its exit status. The JSON form is one compact line
// with a line end, which a script can read as a unit.
int printScore(const ScoredProtocol& p, bool json)
{
    if (json)
        print(stdout, QString::fromUtf8(QJsonDocument(scoreJson(p)).toJson(QJsonDocument::Compact)) + u'\n');
    else
        print(stdout, scoreText(p));
    return 0;
}

int checkData(const QStringList& args, const QString& folder)
{
    InventoryContent content;
    QStringList loadErrors;
    // --data changes only which content is checked; the installed program folder is checked either
    // way.
    const QString dataFolder = option(args, "--data", InventoryContent::builtInFolder());
    CheckReport report;
    // Content that did not load completely is not judged further. Its load errors join the
    // failures below and so decide the exit status.
    if (InventoryContent::load(dataFolder, &content, &loadErrors))
        report = checkContent(content);
    report.failures += loadErrors;
    report.merge(checkInstalledContent(folder));
    // Failed checks go to stdout like the passed ones, because they are the result asked for and
    // not a fault of the command.
    for (const QString& line : report.passed)
        out(QStringLiteral("ok: ") + line);
    for (const QString& line : report.failures)
        out(QStringLiteral("FAILED: ") + line);
    out(report.ok() ? QStringLiteral("content and installation are sound")
                    : QStringLiteral("%1 problem(s) found").arg(report.failures.size()));
    return report.ok() ? 0 : 1;
}

// A missing value becomes JSON null and not 0, so a reader can tell an empty norm from a score of
// zero.
QJsonValue jsonNumber(const std::optional<Decimal>& v)
{
    return v ? QJsonValue(v->toDouble()) : QJsonValue(QJsonValue::Null);
}

// Keeps the order of the bands. valueKey names the value's column, as the tables differ in what a
// band yields: showData passes "br" for one and "amount" for the two others.
QJsonArray bandsJson(const QList<Band>& bands, const QString& valueKey)
{
    QJsonArray rows;
    for (const Band& b : bands)
        rows.append(QJsonObject{{"low", b.low}, {"high", b.high}, {valueKey, b.value.toDouble()}});
    return rows;
}

// Norms and paragraphs come from the installed databases where these can be opened, and from the
// built-in content otherwise. The key and the fixed tables are taken from the built-in content in
// both cases. Everything is gathered into one object and printed at the end, so an error on the
// way leaves stdout empty.
int showData(const QString& folder)
{
    const InventoryContent& content = InventoryContent::builtIn();
    auto norms = openIfPresent(folder, DbFile::Norms);
    auto library = openIfPresent(folder, DbFile::Library);

    QJsonArray key;
    for (const KeyEntry& e : content.key)
        key.append(QJsonObject{{"scale", e.scale}, {"item", e.item}, {"keyed", e.keyed}, {"weight", e.weight}});

    QJsonObject normsJson;
    // One pass for each of the two norm tables: the name it gets in the output, its table in the
    // norms database, and its built-in counterpart for when there is no database.
    for (const auto& [name, table, contentTable] :
         {std::tuple{"male", "BRMail", &content.maleNorms}, {"female", "BRFemail", &content.femaleNorms}}) {
        QList<QPair<QString, NormLookup::Row>> rows;
        QString error;
        if (norms) {
            if (!ScoringData::readNormRows(*norms, table, &rows, &error)) {
                err(error);
                return 1;
            }
        } else {
            rows = ScoringData::normRows(*contentTable);
        }
        QJsonObject byRaw;
        for (const auto& [code, row] : rows) {
            QJsonObject columns;
            // The column name and the index into the row both come from the scale, so the output
            // does not depend on the order in which scales() lists them.
            for (const Scale& s : catalogue::scales())
                columns.insert(s.normColumn, jsonNumber(row[size_t(s.position)]));
            // Inserting into a QJsonObject replaces an existing key. Without this test the last of
            // several rows with the same code would be shown instead of the first.
            if (!byRaw.contains(code))
                byRaw.insert(code, columns);
        }
        normsJson.insert(name, byRaw);
    }

    const ScoringTables& t = content.tables;
    QJsonObject fractions, increments;
    // The keys here are the array indexes themselves, "0" to "2".
    for (int g = 0; g < 3; ++g) {
        fractions.insert(QString::number(g), QJsonObject{{"group1", t.adFractions[size_t(g)][0].toDouble()},
                                                         {"group2", t.adFractions[size_t(g)][1].toDouble()}});
    }
    // The keys here start from 1, unlike the loop above: index 0 is written as "1" and index 1 as
    // "2".
    for (int c = 0; c < 2; ++c) {
        const auto& row = t.inpatientIncrements[size_t(c)];
        increments.insert(QString::number(c + 1),
                          QJsonObject{{"SS", row[0].toDouble()}, {"CC", row[1].toDouble()}, {"PP", row[2].toDouble()}});
    }
    QJsonObject paragraphs;
    const auto paragraph = paragraphSource(library.get());
    // The built-in content supplies the list of codes, and the source chosen above supplies the
    // texts. A code that the installed library lacks appears with an empty text instead of being
    // left out.
    for (const auto& [code, text] : content.paragraphs)
        paragraphs.insert(code, paragraph(code).value_or(QString()));

    const QJsonObject data{
        {"key", key},
        {"norms", normsJson},
        {"xTable", bandsJson(t.xTable, "br")},
        {"disclosure1", bandsJson(t.disclosure1, "amount")},
        {"disclosure2", bandsJson(t.disclosure2, "amount")},
        {"adFractions", fractions},
        {"inpatientIncrements", increments},
        {"denialComplaintIncrement", t.denialComplaintIncrement.toDouble()},
        {"desirabilityDebasementDivisor", t.desirabilityDebasementDivisor.toDouble()},
        {"paragraphs", paragraphs},
    };
    print(stdout, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)) + u'\n');
    return 0;
}

// The registration panel offers these as lists; given on the command line, a text outside its list
// would be stored and then score as no category at all. Usage status 2 with the list, or 0.
int unknownChoice(const QStringList& args)
{
    const struct {
        const char* option;
        QStringList choices;
    } lists[] = {{"--gender", vocab::genders()},
                 {"--marital", vocab::maritalStatuses()},
                 {"--education", vocab::educations()},
                 {"--inpatient", vocab::inpatientStatuses()}};
    for (const auto& list : lists) {
        const QString value = option(args, QString::fromLatin1(list.option));
        // An option that was not given passes here; registerExaminee has checkRegistration judge
        // the whole form afterwards. The comparison is exact, so a text that differs from the list
        // by one character is refused.
        if (!value.isEmpty() && !list.choices.contains(value)) {
            err(QStringLiteral("velor-cli: %1 «%2» در فهرست نيست؛ يکي از اينها: %3")
                    .arg(QString::fromLatin1(list.option), value, list.choices.join(QStringLiteral("، "))));
            return 2;
        }
    }
    return 0;
}

int scoreAnswers(const QStringList& args, const QString& folder)
{
    const QString answers = option(args, "--answers");
    // The length is tested before the loop below, which reads 175 characters without looking at
    // the size again.
    if (answers.size() != 175) {
        err(QStringLiteral("velor-cli: --answers needs 175 characters, one per item (\"0\" for unanswered)"));
        return 2;
    }
    ExamineeRecord record;
    // Unanswered items are held as empty strings, so "0" is translated on the way in: "120…" gives
    // "1" for item 1, "2" for item 2 and nothing for item 3.
    for (int i = 0; i < 175; ++i)
        record.answers[size_t(i)] = answers[i] == u'0' ? QString() : QString(answers[i]);
    record.person.gender = option(args, "--gender");
    record.person.age = option(args, "--age");
    record.person.marital = option(args, "--marital");
    record.person.education = option(args, "--education");
    record.person.inpatient = option(args, "--inpatient");

    // Both files are optional here, so a protocol can be scored without an installation.
    auto norms = openIfPresent(folder, DbFile::Norms);
    auto library = openIfPresent(folder, DbFile::Library);
    const std::optional<ScoringData> data = scoringData(norms.get());
    if (!data)
        return 1;
    // The steps all work on this one sheet and depend on their order: the record is loaded, the
    // unanswered items are shown, the scoring commands run, and only then does profileRecord read
    // the outcome. The sink collects the messages on the way, for finish to pick up.
    ScoreSheet sheet;
    RecordingSink sink;
    loadIntoSheet(sheet, record);
    showUnanswered(sheet, sink);
    runAllCommands(sheet, *data, sink);
    const ProfileRecord profile = scoring::profileRecord(sheet);
    return printScore(finish(sheet, profile, sink, library.get()), hasFlag(args, "--json"));
}

// Registers an examinee as the registration panel does: the same checks in the same order, the
// same rows, today's Persian date and the time now. A scheduled import or a set-up script uses it.
int registerExaminee(const QStringList& args, const QString& folder)
{
    // Checked before the examinee database is opened, so a wrong category needs no connection.
    if (const int status = unknownChoice(args))
        return status;
    RegistrationForm form;
    form.code = option(args, "--code");
    form.firstName = option(args, "--first-name");
    form.lastName = option(args, "--last-name");
    form.gender = option(args, "--gender");
    form.age = option(args, "--age");
    form.marital = option(args, "--marital");
    form.education = option(args, "--education");
    form.inpatient = option(args, "--inpatient");
    form.group = option(args, "--group");
    form.date = persian::dateText(QDate::currentDate(), 0);
    form.time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    auto main = openExaminees(folder);
    if (!main)
        return 1;
    // The form has to pass before anything is saved. A refusal is an ordinary answer with a text
    // for the user; failures of the database itself are reported further down.
    if (const std::optional<RegistrationRefusal> refusal = checkRegistration(form, *main)) {
        err(refusal->message.text);
        return 1;
    }
    QString error;
    if (!saveRegistration(*main, form, &error)) {
        err(error);
        return 1;
    }
    // Shows the code in the form in which it was saved, which need not be the form that was typed.
    out(QStringLiteral("registered %1").arg(asStored(form).code));
    return 0;
}

// Stores the 175 answers of a registered examinee in one transaction, as the answer sheet does.
// --answers as for score-answers: one character per item, "0" for unanswered.
int storeAnswersCommand(const QStringList& args, const QString& folder)
{
    const QString answers = option(args, "--answers");
    // With the code left out, args[2] would be "--answers" and be looked up as a code; the test of
    // the dashes turns that into a usage message. The length is checked here too, because the loop
    // below relies on it.
    if (args.size() < 3 || args[2].startsWith(QStringLiteral("--")) || answers.size() != 175) {
        err(QStringLiteral("usage: velor-cli store-answers CODE --answers A (175 characters, \"0\" for unanswered)"));
        return 2;
    }
    AnswerSet set;
    for (int i = 0; i < 175; ++i)
        set[size_t(i)] = answers[i] == u'0' ? QString() : QString(answers[i]);
    auto main = openExaminees(folder);
    if (!main)
        return 1;
    // From here on the code of the record that was found is used and not the typed word, so the
    // answers go to exactly the examinee that was chosen.
    const ExamineeChoice choice = chooseExaminee(*main, args[2]);
    if (!choice.record) {
        err(choice.refusal ? choice.refusal->text : QString());
        return 1;
    }
    QString error;
    // The examinee's answer rows have to exist before they can be filled. If that step fails,
    // storeAnswers is not called.
    if (!ensureAnswerRows(*main, choice.record->person.code, &error) ||
        !storeAnswers(*main, choice.record->person.code, set, AnswerWay::CommandLine, &error)) {
        err(error);
        return 1;
    }
    out(QStringLiteral("answers stored for %1").arg(choice.record->person.code));
    return 0;
}

int score(const QStringList& args, const QString& folder)
{
    if (args.size() < 3)
        return usage();
    auto main = openExaminees(folder);
    // Norms and library are required here, while score-answers falls back on the built-in content.
    // All three files are tried before the test below, so a folder lacking several gets a message
    // for each.
    auto norms = openRequired(folder, DbFile::Norms);
    auto library = openRequired(folder, DbFile::Library);
    if (!main || !norms || !library)
        return 1;
    const std::optional<ScoringData> data = scoringData(norms.get());
    if (!data)
        return 1;
    RecordingSink sink;
    // The session works on the database, the scoring data and the sink declared above it, and its
    // sheet holds the scored protocol afterwards. Keep those three alive for as long as the
    // session is in use.
    ScoringSession session(*main, *data, sink);
    bool stored = false;
    // Two outcomes are told apart: no record means there was nothing to score, while a record with
    // stored still false means that the scores exist but were not saved.
    const std::optional<ProfileRecord> record = session.quickScore(args[2], &stored);
    if (!record) {
        // The last message collected is taken as the reason for the refusal; the fixed text covers
        // an empty list.
        err(sink.messages.isEmpty() ? QStringLiteral("velor-cli: no examinee") : sink.messages.last().text);
        return 1;
    }
    const int status = printScore(finish(session.sheet, *record, sink, library.get()), hasFlag(args, "--json"));
    // The scores have already been printed at this point, so they are not lost to the user, but
    // the exit status is 1 because the database does not hold them.
    if (!stored) {
        err(QStringLiteral("نمرات نهايي ذخيره نشد: ") + main->lastError());
        return 1;
    }
    return status;
}

// Every field is quoted, so commas and line breaks inside it need no test of their own. A quote is
// doubled, as CSV asks: 5" becomes "5""".
QString csvField(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString oneLine(QString text)
{
    // Most of the work is skipped for a text without a line break, which is returned unchanged.
    if (!text.contains(u'\n'))
        return text;
    // The pair "\r\n" goes first, so it turns into one space: "a\r\nb" gives "a b". The other way
    // round, a "\r" would stay behind.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
}

// The CSV is written to a temporary file beside its target; before any score is committed it
// must be complete on the disk, so that a full disk costs both or neither.
bool csvComplete(QSaveFile& csv)
{
    // The single writes of batchScore are not tested, so a failure among them is found here: flush
    // hands the buffered rest to the system, error() still tells of a write that failed earlier,
    // and fsync returns only once the system has passed the data on to the disk.
    return csv.flush() && csv.error() == QFileDevice::NoError && ::fsync(csv.handle()) == 0;
}

// The examinee's details in the score table: every IDE detail but the time of registration.
QList<IdeField> csvDetails()
{
    QList<IdeField> fields = ideFields();
    // The field is recognised by the member it points to and not by its column name, so renaming
    // the column does not bring it back into the table.
    fields.removeIf([](const IdeField& f) { return f.member == &Demographics::time; });
    return fields;
}

// Scores all examinees in one transaction and can write a CSV row for each. The order at the end
// is what keeps the two together: the run, then the complete CSV on the disk, then the database
// commit, then the rename of the CSV. A failure in one of the first two leaves neither new scores
// nor a new file.
int batchScore(const QStringList& args, const QString& folder)
{
    auto main = openExaminees(folder);
    auto norms = openRequired(folder, DbFile::Norms);
    if (!main || !norms)
        return 1;
    const std::optional<ScoringData> data = scoringData(norms.get());
    if (!data)
        return 1;

    const QString csvPath = option(args, "--csv");
    // Created even without --csv, but then never opened; whether csvPath is empty decides that
    // everywhere below.
    QSaveFile csv(csvPath);
    if (!csvPath.isEmpty()) {
        // Opened before the scoring starts, so a target that cannot be written is reported at once
        // and not after a long run.
        if (!csv.open(QIODevice::WriteOnly)) {
            err(QStringLiteral("velor-cli: cannot write %1").arg(csvPath));
            return 1;
        }
        // The columns must stay in step with the row built in the callback: details, unanswered
        // count, raw scores, raw V, BR scores, verdict, the two codes, messages. A column added
        // here needs its value at the same place there.
        QStringList header;
        for (const IdeField& f : csvDetails())
            header << f.column;
        header << "unanswered";
        // The row below walks sheet.raw and not this list, so the names fit only while both have
        // the same order and length. The BR columns rely on the same match with finalBR.
        for (const Scale& s : catalogue::scales())
            header << "raw " + s.code;
        header << "raw V";
        for (const Scale& s : catalogue::scales())
            header << "BR " + s.code;
        header << "verdict"
               << "personality code"
               << "syndrome code"
               << "messages";
        for (QString& h : header)
            h = csvField(h);
        csv.write("\xEF\xBB\xBF"); // so spreadsheet programs read the Persian text as UTF-8
        csv.write((header.join(u',') + QStringLiteral("\r\n")).toUtf8());
    }

    // The count serves the progress bar only; the number reported at the end is the one counted in
    // the callback.
    const qint64 total = examineeCount(*main);
    const QList<IdeField> details = csvDetails();
    // The bar is redrawn by moving back to the start of the line, which would only fill a log file
    // with repeats, so it is shown at a terminal alone.
    const bool progress = isatty(fileno(stderr));
    qint64 done = 0;
    qint64 waiting = 0;
    QString error;
    // The scoring repeats a few texts thousands of times: each one's output line after the code is
    // made once.
    struct MessageLine {
        QString caption, text;
        QByteArray utf8;
    };
    std::vector<MessageLine> messageLines;
    // Looks a message up by text and caption together, since the same text may come under two
    // captions. A plain search through the list is enough because the list is kept short.
    const auto messageLine = [&](const Message& m) {
        for (const MessageLine& line : messageLines) {
            if (line.text == m.text && line.caption == m.caption)
                return line.utf8;
        }
        // Starts with the tab that follows the code, because the callback writes the code first.
        // For code 17 the two parts together read 17, tab, caption, tab, text.
        const QByteArray utf8 = (u'\t' + m.caption + u'\t' + oneLine(m.text).trimmed() + u'\n').toUtf8();
        // At 64 texts the list stops growing, which bounds the search; a message beyond that is
        // simply formatted anew each time.
        if (messageLines.size() < 64)
            messageLines.push_back({m.caption, m.text, utf8});
        return utf8;
    };
    // run does the scoring but does not make it permanent. That takes the commit further down, and
    // leaving this function before it drops the new scores.
    BatchScoring batch(*main, *data);
    const bool ok = batch.run(
        [&](const ScoreSheet& sheet, const QList<Message>& messages) {
            const Demographics& p = sheet.person;
            QStringList report;
            for (const Message& m : messages) {
                // Such a message would not hold up a user, so it is neither counted in waiting nor
                // reported.
                if (m.isSelfClosing())
                    continue;
                ++waiting;
                // Without --csv each message is a line of its own on stdout, led by the examinee's
                // code. With it, the messages of an examinee are collected and end up joined in
                // the last column of the row.
                if (csvPath.isEmpty()) {
                    const QByteArray code = p.code.toUtf8(), line = messageLine(m);
                    std::fwrite(code.constData(), 1, size_t(code.size()), stdout);
                    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
                } else {
                    report << u'[' + m.caption + QStringLiteral("] ") + oneLine(m.text).trimmed();
                }
            }
            if (!csvPath.isEmpty()) {
                QStringList row;
                // Reads each detail through its pointer to member, so the row follows the same
                // list as the header without naming the fields again.
                for (const IdeField& f : details)
                    row << p.*f.member;
                row << QString::number(sheet.unanswered);
                for (const ScoreValue& v : sheet.raw)
                    row << textOf(v);
                row << textOf(sheet.rawV);
                // Worked out only for the CSV; a run without it has no use for the profile here.
                const ProfileRecord profile = scoring::profileRecord(sheet);
                for (const QString& finalText : profile.finalBR)
                    row << finalText;
                const CodeTypes codes = computeCodeTypes(codeTypeInputFor(profile));
                row << profile.verdict << codes.personalityLine << codes.syndromeLine << report.join(" | ");
                for (QString& f : row)
                    f = csvField(f);
                csv.write((row.join(u',') + QStringLiteral("\r\n")).toUtf8());
            }
            ++done;
            // Redrawn at every thousandth examinee and at the last one: of 2500 examinees, at
            // 1000, 2000 and 2500. Drawing it each time would slow the run down.
            if (progress && (done % 1000 == 0 || done == total)) {
                const int width = 40;
                // Whole-number share of the width: after 1000 of 2500 it is 40 * 1000 / 2500 = 16
                // marks and 24 blanks. A total of 0 would be a division by zero and counts as a
                // full bar.
                const int filled = total > 0 ? int(width * done / total) : width;
                print(stderr, QStringLiteral("\r[%1%2] %3/%4")
                                  .arg(QString(filled, u'#'), QString(width - filled, u' '))
                                  .arg(done)
                                  .arg(total));
            }
            return true;
        },
        &error);
    // The bar leaves the cursor at its own line, so a line end is needed before the next message.
    if (progress)
        print(stderr, QStringLiteral("\n"));
    if (!ok) {
        err(QStringLiteral("نمره گذاري گروهي انجام نشد و هيچ نمره اي ذخيره نشد: ") + error);
        return 1;
    }
    if (!csvPath.isEmpty() && !csvComplete(csv)) {
        // The batch rolls back when it goes out of scope; the temporary CSV is discarded.
        err(QStringLiteral("نمره گذاري گروهي انجام نشد و هيچ نمره اي ذخيره نشد: ") +
            writeFailureText(csvPath, csv.errorString()));
        return 1;
    }
    // Comes before the rename of the CSV on purpose: if this fails, no file with scores that were
    // never stored appears under the requested name.
    if (!batch.commit(&error)) {
        err(QStringLiteral("نمره گذاري گروهي انجام نشد و هيچ نمره اي ذخيره نشد: ") + error);
        return 1;
    }
    if (!csvPath.isEmpty() && !csv.commit()) {
        // Only the rename of a complete file can fail here.
        err(QStringLiteral("نمره ها ذخيره شد، اما فايل %1 در جاي خود قرار نگرفت: %2").arg(csvPath, csv.errorString()));
        return 1;
    }
    out(QStringLiteral("scored %1 examinees; %2 messages that would wait for a user").arg(done).arg(waiting));
    return 0;
}

int blankWorkbook(const QStringList& args)
{
    if (args.size() < 3)
        return usage();
    QString error;
    if (!capture::writeBlankWorkbook(args[2], InventoryContent::builtIn(), &error)) {
        err(error);
        return 1;
    }
    return 0;
}

} // namespace

// Tells what the window would say to a file, without changing anything. The file passes three
// stages: it must be a regular file, its kind must be known, and the isolated reader then judges
// its contents. The exit status is 0 for accepted, 1 for refused, and 2 when the file is missing
// from the arguments or its kind cannot be told.
int checkFile(const QStringList& args)
{
    if (args.size() < 3)
        return usage();
    const QString path = args[2];
    // Told before anything opens the file: guessing its kind from a FIFO would wait forever.
    const QString irregular = notRegularFileReason(path);
    if (!irregular.isEmpty()) {
        isolation::ReadResult refused;
        refused.outcome = isolation::ReadResult::Outcome::Refused;
        refused.reason = QStringLiteral("فايل %1 %2 و خوانده نمي شود.").arg(path, irregular);
        refused.detail = QStringLiteral("not a regular file");
        // A script that asked for JSON gets a result of the same type here as from the reader,
        // while the reason goes to stderr in both cases.
        if (args.contains("--json"))
            print(stdout, QString::fromUtf8(refused.toJson()));
        err(refused.reason);
        return 1;
    }
    isolation::FileKind kind;
    const QString kindOption = option(args, "--kind");
    // Without --kind the kind is guessed from the file, otherwise the given name has to be a known
    // one. Both ways fill in kind, and it is not used unless one of them succeeded.
    if (kindOption.isEmpty() ? !isolation::guessKind(path, &kind) : !isolation::kindFromName(kindOption, &kind)) {
        err(QStringLiteral("velor-cli: cannot tell what kind of file %1 is; give --kind").arg(path));
        return 2;
    }
    const isolation::ReadResult result = isolation::readIsolated(kind, path);
    // JSON carries the reader's result as it is, so the window's message below is not part of it.
    if (args.contains("--json")) {
        print(stdout, QString::fromUtf8(result.toJson()));
        return result.ok() ? 0 : 1;
    }
    // The message the window would show.
    Message message;
    // The same result is converted in the way each window does it, since every kind of file has
    // its own texts for success and refusal.
    switch (kind) {
    case isolation::FileKind::Workbook:
        message = isolation::toWorkbookImport(result).message();
        break;
    case isolation::FileKind::AnswerFile: {
        const capture::AnswerFileRead read = isolation::toAnswerFileRead(result);
        message = read.ok ? capture::messages::answerFileLoaded() : capture::messages::answerFileRefused(read.reason);
        break;
    }
    case isolation::FileKind::Backup:
        // For an accepted backup this is the text shown after a restore; the command itself
        // restores nothing.
        message = result.ok() ? Message::waiting(QStringLiteral("VELOR"), QStringLiteral("بازيابي اطلاعات انجام شد"))
                              : Message::waiting(QStringLiteral("خطا"),
                                                 QStringLiteral("فايل %1 نسخه پشتيبان پايگاه داده VELOR نيست (%2).")
                                                     .arg(path, isolation::toBackupReason(result)),
                                                 MessageIcon::Warning);
        break;
    }
    out(QStringLiteral("file: %1").arg(path));
    out(QStringLiteral("kind: %1").arg(isolation::kindName(kind)));
    out(QStringLiteral("verdict: %1").arg(result.ok() ? QStringLiteral("accepted") : QStringLiteral("refused")));
    // Folded to one line, so that each line of the output stays one name with its value.
    out(QStringLiteral("message: [%1] %2").arg(message.caption, oneLine(message.text).trimmed()));
    if (!result.reason.isEmpty())
        out(QStringLiteral("reason: %1").arg(result.reason));
    if (!result.detail.isEmpty())
        out(QStringLiteral("detail: %1").arg(result.detail));
    // A backup holds no single set of answers to list, and a refused file has none to show.
    if (result.ok() && kind != isolation::FileKind::Backup) {
        QStringList answers;
        // The dash keeps the places: the tenth word belongs to item 10 even when items before it
        // are unanswered.
        for (const QString& a : result.answers)
            answers << (a.isEmpty() ? QStringLiteral("-") : a);
        out(QStringLiteral("answers (items 1-175, - unanswered): %1").arg(answers.join(u' ')));
    }
    return result.ok() ? 0 : 1;
}

namespace {

// Whether the command is `report`, read before the application object exists.
bool wantsReport(int argc, char** argv)
{
    // QCoreApplication::arguments() is not available yet, so argv is decoded here. The folder
    // option is taken out first, so that "--program-folder DIR report" is recognised as well as
    // "report" alone.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const QStringList args = withoutProgramFolderOption(raw);
    return args.size() >= 2 && args[1] == u"report";
}

} // namespace

// The order of the first steps is fixed. sqlite3_config has an effect only before SQLite is
// initialised, so it precedes everything that could open a database, and the choice of platform
// must be in the environment before the application object reads it. Then the program folder is
// settled, and only after that is the command looked at.
int main(int argc, char** argv)
{
    // One thread uses each connection here, so SQLite's per-call locking is not needed.
    sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
    // Nor is its memory accounting, which takes a global lock on every allocation.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // A file-size limit then shows as a failed write that is reported, not as a killed process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Reports are painted, which needs the GUI part of Qt; it renders offscreen, without a display.
    const bool painting = wantsReport(argc, argv);
    if (painting)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only a report needs QGuiApplication with its platform plugin; the other commands run on the
    // core application and start without it.
    const std::unique_ptr<QCoreApplication> app =
        painting ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    const QStringList all = QCoreApplication::arguments();
    const ProgramFolderChoice chosen = chooseProgramFolder(all);
    // Called before the first step that may create files, the layout of the folder below.
    keepNewFilesPrivate(chosen);
    const QString folder = chosen.path;
    // With the folder option removed, positions are fixed: args[1] is the command and args[2] its
    // first own argument. The commands above count on that.
    const QStringList args = withoutProgramFolderOption(all);
    if (args.size() < 2)
        return usage();
    const QString command = args[1];
    QString error;
    // install creates what is missing and reports it, so nothing is laid out ahead of it; its list
    // would otherwise lack those files.
    if (command != u"install" && !layOutOnFirstUse(chosen, &error)) {
        err(error);
        return 1;
    }
    // What a killed copy left behind (a half-made restore, copies of answer files) goes here as at
    // the window program's start, but only while no running copy holds the folder: its restore may
    // be under way.
    {
        shell::SingleInstanceLock lock(folder);
        if (QFileInfo::exists(folder) && lock.acquire() && lock.isHeld()) {
            removeLeftovers(folder);
            // Released before the command runs, because restore takes this same lock for itself
            // and would find it held.
            lock.release();
        }
    }
    if (command == u"jalali")
        return jalali(args);
    if (command == u"report")
        return cli::reportCommand(args, folder, out, err);
    if (command == u"audit")
        return cli::auditCommand(args, folder, out, err);
    if (command == u"install")
        return install(args, folder);
    if (command == u"migrate-to-server")
        return migrateToServerCommand(folder);
    if (command == u"refresh-content")
        return refresh(folder);
    if (command == u"check-data")
        return checkData(args, folder);
    if (command == u"show-data")
        return showData(folder);
    if (command == u"register")
        return registerExaminee(args, folder);
    if (command == u"store-answers")
        return storeAnswersCommand(args, folder);
    if (command == u"score")
        return score(args, folder);
    if (command == u"score-answers")
        return scoreAnswers(args, folder);
    if (command == u"batch-score")
        return batchScore(args, folder);
    if (command == u"check-file")
        return checkFile(args);
    if (command == u"blank-workbook")
        return blankWorkbook(args);
    if (command == u"backup")
        return cli::backupCommand(args, folder, out, err);
    if (command == u"restore")
        return cli::restoreCommand(args, folder, out, err);
    if (command == u"keygen")
        return cli::keygen(args);
    if (command == u"sign-release")
        return cli::signRelease(args);
    if (command == u"verify-release")
        return cli::verifyRelease(args);
    // Reached by a command that matched none of the names above.
    return usage();
}
