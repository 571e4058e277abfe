#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace velor {

class Database;

// The history of every change to an examinee's record. Each entry is written in the transaction of
// the change it describes, so the change and its entry are stored both or neither. On the files the
// trail is its own database file beside the main file (kAuditFile), attached to the main file's
// connection so one commit covers both; on the server it is the table "audit" of the same database.
//
// Entries are chained: each one's Hash is SHA-256 over the previous entry's hash and its own fields,
// so a changed, removed or reordered entry breaks the chain at that entry (verifyAuditTrail()).
// Removing the newest entries leaves a shorter chain that still fits; a copy of the last hash kept
// elsewhere (a backup, a printout of `velor-cli audit verify`) shows that.

inline const QString kAuditFile = QStringLiteral("audit.db");

enum class AuditEvent {
    Registered,          // details: the particulars
    ParticularsChanged,  // details: each changed particular, old and new
    AnswersStored,       // details: the way, and each changed item, old and new
    FinalScoresWritten,  // details: "single" with the scores, or "batch" with the codes written
    InterpretationSaved, // details: SHA-256 and length of the text, never the text
    Deleted,             // details: the particulars the record last had
    BackupRestored,      // details: the backup's name, size and digest
    MigratedToServer,    // details: the file's name, size, digest and rows moved
};

// The stored key of an event ("registered", "answers-stored" ...) and back.
QString auditEventKey(AuditEvent event);
std::optional<AuditEvent> auditEventFromKey(const QString& key);

// How answers reached the record.
enum class AnswerWay { OnScreenTest, AnswerSheet, AnswerFile, Workbook, CommandLine };
QString answerWayKey(AnswerWay way);

struct AuditEntry {
    qint64 sequence = 0;
    QString time;    // UTC, ISO 8601 with milliseconds
    QString account; // the operating-system account
    QString host;    // the workstation's host name
    QString code;    // empty for an event of no one examinee (a batch, a restore)
    QString event;   // auditEventKey()
    QString details; // compact JSON
    QString hash;    // hex SHA-256
};

// The hash an entry must carry after the entry whose hash is `previous` (empty before the first).
QString auditHash(const QString& previous, const AuditEntry& entry);

// The statements that make the trail's table on the server (install and first use).
QStringList serverAuditTableSql();

// Makes the trail writable on this connection: on a file, attaches the trail file beside it (made
// when missing); on the server, makes the table when the account may. Runs outside a transaction;
// a store calls it before beginning one. False with a Persian message.
bool prepareAuditTrail(Database& db, QString* error);

// Appends entries inside the caller's transaction. The first append takes the trail's tail (on the
// server under a lock held to the commit, so two workstations never chain onto the same entry).
class AuditWriter {
public:
    explicit AuditWriter(Database& db);
    bool append(const QString& code, AuditEvent event, const QJsonObject& details, QString* error);

private:
    bool readTail(QString* error);
    Database& m_db;
    bool m_tailRead = false;
    qint64 m_last = 0;
    QString m_lastHash;
    QString m_account;
    QString m_host;
};

// The message of a change refused because its entry could not be written.
QString auditFailureMessage(const QString& reason);

// One entry in the caller's transaction, with prepareAuditTrail() already done.
bool appendAuditEntry(Database& db, const QString& code, AuditEvent event, const QJsonObject& details, QString* error);

// One entry in a transaction of its own (a restore, whose change is a file put in place).
bool recordAuditEvent(Database& db, const QString& code, AuditEvent event, const QJsonObject& details, QString* error);

struct AuditQuery {
    QString code;               // empty: every examinee; otherwise this code's entries and the batches naming it
    std::optional<QDate> since; // entries on or after this day (UTC)
    bool newestFirst = false;
};
// The entries asked for; nullopt with a Persian message when the trail cannot be read. A database
// whose trail was never written reads as an empty trail.
std::optional<std::vector<AuditEntry>> readAuditTrail(Database& db, const AuditQuery& query, QString* error);

struct AuditVerdict {
    bool ok = true;
    qint64 entries = 0;  // entries checked
    qint64 firstBad = 0; // the sequence number of the first entry that does not fit
    QString reason;      // Persian
    QString lastHash;    // the newest entry's hash, to keep elsewhere
};
std::optional<AuditVerdict> verifyAuditTrail(Database& db, QString* error);

// The entries as CSV (UTF-8, a header line, RFC 4180 quoting).
QByteArray auditCsv(const std::vector<AuditEntry>& entries);

// Persian words for the history window and the command line.
QString auditEventName(const QString& eventKey);
QString auditDetailsText(const AuditEntry& entry);

// The BLAKE2b-256 digest of a file's bytes as hex (details key "blake2b"); empty when it cannot be read.
QString fileDigest(const QString& path);

} // namespace velor
