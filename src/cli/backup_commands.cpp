/*
 * Backs up the program folder's main database to a file and puts such a file back. Both commands
 * parse their arguments, obtain the passphrase and the folder's backup lock through
 * passphraseAndLock, and then leave the copying to the backup functions, whose outcome they turn
 * into a message and an exit status. Restoring first takes the program's instance lock and asks
 * for confirmation. Prompts and questions go to stderr, which keeps stdout for results.
 */
#include "cli/backup_commands.h"

#include "backup/backup.h"
#include "backup/backup_lock.h"
#include "backup/backup_messages.h"
#include "backup/online_copy.h"
#include "backup/sealed_backup.h"
#include "isolation/outside_file.h"
#include "isolation/reader_process.h"
#include "shell/single_instance.h"
#include "storage/program_folder.h"
#include "storage/schema.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

namespace velor::cli {

namespace {

using Printer = std::function<void(const QString&)>;

// The arguments after the command, told apart: flags, the one option with a value, the file.
struct Arguments {
    QStringList flags;
    QString passphraseFile;
    QString file;
    QString problem; // a usage error
};

// Starts at index 2, after the program name and the command. The first problem ends the loop, so a
// caller must look at problem before it uses the other fields.
Arguments parse(const QStringList& args, const QStringList& knownFlags)
{
    Arguments a;
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString& arg = args[i];
        // The exact name has to be tested before the prefix below, which would otherwise turn
        // --passphrase-file away too. The prefix catches forms such as --passphrase=TEXT.
        if (arg == u"--passphrase-file") {
            if (i + 1 >= args.size()) {
                a.problem = QStringLiteral("--passphrase-file needs a file name");
                return a;
            }
            a.passphraseFile = args[++i];
        } else if (arg.startsWith(QStringLiteral("--passphrase"))) {
            // Whatever is on a command line shows in the process list and the shell's history.
            a.problem = QStringLiteral("a passphrase is never given on the command line: use --passphrase-file FILE "
                                       "or type it when asked");
            return a;
        } else if (knownFlags.contains(arg)) {
            a.flags << arg;
        } else if (arg.startsWith(QStringLiteral("--")) || !a.file.isEmpty()) {
            // Either an option that this command does not know, such as --seal given to restore,
            // or a second file name.
            a.problem = QStringLiteral("unexpected argument %1").arg(arg);
            return a;
        } else {
            a.file = arg;
        }
    }
    if (a.file.isEmpty())
        a.problem = QStringLiteral("a backup file is needed");
    return a;
}

// The first line of the file, without its line end.
std::optional<QByteArray> passphraseFromFile(const QString& path, const Printer& err)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("فايل رمز عبور %1 خوانده نشد: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    // One read of at most 4096 bytes is all that is looked at; when it holds no newline, the whole
    // of it counts as the line.
    QByteArray all = file.read(4096);
    const qsizetype end = all.indexOf('\n');
    QByteArray line = all.left(end < 0 ? all.size() : end);
    backup::wipePassphrase(all);
    // A file with CRLF line ends gives the same passphrase as one with LF: "abc\r\n" and "abc\n"
    // both end as "abc". Spaces are kept and count.
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        err(QStringLiteral("فايل رمز عبور %1 خالي است.").arg(path));
        return std::nullopt;
    }
    return line;
}

// A line typed at the terminal with echo off.
std::optional<QByteArray> typedLine(const QString& prompt)
{
    const QByteArray p = prompt.toUtf8();
    std::fwrite(p.constData(), 1, size_t(p.size()), stderr);
    std::fflush(stderr);
    termios saved{};
    // tcgetattr fails when stdin is not a terminal; the settings are then neither changed nor put
    // back.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        // Echo is cleared in a copy, so that saved still holds what has to be restored after the
        // read. TCSAFLUSH also drops input typed before the switch.
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    char buffer[1024];
    const bool read = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter key was not echoed, so without this the next text would continue on the prompt's
    // line.
    std::fputs("\n", stderr);
    QByteArray line = read ? QByteArray(buffer) : QByteArray();
    // A plain memset of a buffer that is not read again may be optimised away; sodium_memzero is
    // made not to be.
    sodium_memzero(buffer, sizeof buffer);
    // End of input gives nullopt, an empty line an empty array; passphrase() refuses both for the
    // first entry.
    if (!read)
        return std::nullopt;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The passphrase from --passphrase-file, else typed at the terminal (twice for a new one).
std::optional<QByteArray> passphrase(const Arguments& a, bool twice, const Printer& err)
{
    if (!a.passphraseFile.isEmpty())
        return passphraseFromFile(a.passphraseFile, err);
    // Without a terminal nobody can answer the prompt, so a script is told about the option
    // instead of having its piped input read as a passphrase.
    if (!::isatty(STDIN_FILENO)) {
        err(QStringLiteral("velor-cli: a sealed backup needs its passphrase: give --passphrase-file FILE, or run "
                           "at a terminal to type it"));
        return std::nullopt;
    }
    std::optional<QByteArray> first = typedLine(QStringLiteral("رمز عبور نسخه پشتيبان: "));
    if (!first || first->isEmpty()) {
        err(QStringLiteral("رمز عبوري وارد نشد."));
        return std::nullopt;
    }
    if (!twice)
        return first;
    std::optional<QByteArray> again = typedLine(QStringLiteral("رمز عبور را دوباره وارد کنيد: "));
    // A second entry that could not be read counts as a mismatch.
    const bool same = again && *again == *first;
    if (again)
        backup::wipePassphrase(*again);
    if (!same) {
        backup::wipePassphrase(*first);
        err(QStringLiteral("دو رمز عبور وارد شده يکسان نيستند. نسخه پشتيبان تهيه نشد."));
        return std::nullopt;
    }
    return first;
}

int usageError(const QString& command, const QString& problem, const Printer& err)
{
    err(QStringLiteral("velor-cli %1: %2").arg(command, problem));
    err(command == u"backup"
            ? QStringLiteral("usage: velor-cli backup [--seal] [--replace] [--passphrase-file FILE] BACKUPFILE")
            : QStringLiteral("usage: velor-cli restore [--yes] [--passphrase-file FILE] BACKUPFILE"));
    return 2;
}

// Asks the restore window's question at a terminal; --yes answers it in a script.
bool confirmed(const Arguments& a, const QString& file, const Printer& err)
{
    if (a.flags.contains(QStringLiteral("--yes")))
        return true;
    // A script has to say --yes; its piped input is never read as the answer.
    if (!::isatty(STDIN_FILENO)) {
        err(QStringLiteral("velor-cli restore: give --yes to restore without a question"));
        return false;
    }
    const QByteArray question =
        (QStringLiteral("آيا ميخواهيد اطلاعات را بازيابي کنيد؟") + u'\n' + file +
         QStringLiteral("\nهمه آزمودني هاي فعلي برنامه با آزمودني هاي اين فايل پشتيبان جايگزين مي شوند. (y/n) "))
            .toUtf8();
    std::fwrite(question.constData(), 1, size_t(question.size()), stderr);
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    // Only the first character counts: "y" and "Yes" agree, while an empty line leaves '\n' here
    // and refuses.
    return answer[0] == 'y' || answer[0] == 'Y';
}

// The passphrase, when the file is sealed, then the folder's backup lock: false, said and with the
// passphrase wiped, when either cannot be had.
bool passphraseAndLock(const Arguments& a, bool sealed, bool twice, QByteArray* key, backup::BackupLock& lock,
                       const Printer& err)
{
    // For an unsealed file the key stays as the caller made it, empty.
    if (sealed) {
        std::optional<QByteArray> typed = passphrase(a, twice, err);
        if (!typed)
            return false;
        *key = *typed;
        backup::wipePassphrase(*typed);
    }
    // Tried only after the typing, so a prompt left waiting does not hold the lock. The lock
    // belongs to the caller and stays held after this returns true.
    if (!lock.tryLock()) {
        backup::wipePassphrase(*key);
        err(backup::backupBusyText());
        return false;
    }
    return true;
}

} // namespace

int backupCommand(const QStringList& args, const QString& folder, const Printer& out, const Printer& err)
{
    const Arguments a = parse(args, {QStringLiteral("--seal"), QStringLiteral("--replace")});
    if (!a.problem.isEmpty())
        return usageError(QStringLiteral("backup"), a.problem, err);
    const bool seal = a.flags.contains(QStringLiteral("--seal"));
    // Without --seal the passphrase would not be read at all and the backup would be written
    // unsealed, so the combination is refused.
    if (!seal && !a.passphraseFile.isEmpty())
        return usageError(QStringLiteral("backup"), QStringLiteral("--passphrase-file goes with --seal"), err);
    // Asked before the passphrase, so nobody types one twice only to learn that the name is taken.
    if (QFileInfo::exists(a.file) && !a.flags.contains(QStringLiteral("--replace"))) {
        err(QStringLiteral("فايل پشتيباني با اين نام قبلا ايجاد شده است (%1)؛ براي جايگزيني آن --replace را بدهيد.")
                .arg(a.file));
        err(QStringLiteral("عدم موفقيت در تهيه نسخه پشتيبان"));
        return 1;
    }
    QByteArray key;
    backup::BackupLock lock(folder);
    // The passphrase is asked for twice here: a typing mistake would seal the backup with
    // something its owner does not know. Restoring asks once, as a wrong one cannot harm the
    // backup file.
    if (!passphraseAndLock(a, seal, true, &key, lock, err))
        return 1;
    QString error;
    // The program may be running: the copy is a consistent state of the file, taken by SQLite.
    const bool made =
        backup::backupLiveDatabase(programPath(folder, schema::fileName(DbFile::Main)), a.file, &error, key);
    backup::wipePassphrase(key);
    if (!made) {
        err(backup::backupFailedText(error));
        return 1;
    }
    out(backup::backupDoneText());
    if (const QString note = backup::serverBackupNote(folder); !note.isEmpty())
        out(note);
    return 0;
}

int restoreCommand(const QStringList& args, const QString& folder, const Printer& out, const Printer& err)
{
    const Arguments a = parse(args, {QStringLiteral("--yes")});
    if (!a.problem.isEmpty())
        return usageError(QStringLiteral("restore"), a.problem, err);
    // The program's own lock: a restore under a running program would be lost on its next write.
    shell::SingleInstanceLock program(folder);
    // Taken before the question and held by this scope, so the program cannot take it while the
    // user is still answering.
    if (!program.acquire()) {
        err(QStringLiteral("برنامه VELOR با همين پوشه برنامه در حال اجراست؛ پيش از بازيابي آن را ببنديد."));
        return 1;
    }
    if (!confirmed(a, a.file, err)) {
        err(QStringLiteral("عدم موفقيت در بازيابي اطلاعات "));
        return 1;
    }
    // Whether a passphrase is needed is read from the file itself; restore has no option for it.
    const bool sealed = backup::isSealedBackup(a.file);
    QByteArray key;
    backup::BackupLock lock(folder);
    if (!passphraseAndLock(a, sealed, false, &key, lock, err))
        return 1;
    // Judged in the reader process, as the window does.
    const backup::BackupChecker check = [](const QString& copy) {
        return isolation::toBackupReason(isolation::readIsolated(isolation::FileKind::Backup, copy));
    };
    const backup::RestoreResult result = sealed ? backup::restoreSealedBackup(a.file, key, folder, {}, check)
                                                : backup::restoreMainDatabase(a.file, folder, {}, check);
    backup::wipePassphrase(key);
    switch (result.outcome) {
    case backup::RestoreOutcome::Restored:
        out(backup::restoreDoneText());
        if (const QString note = backup::serverBackupNote(folder); !note.isEmpty())
            out(note);
        return 0;
    // These three share the text of a refusal, and a failed copy has its own; the exit status is 1
    // for all four.
    case backup::RestoreOutcome::NotMainDatabase:
    case backup::RestoreOutcome::NotUnsealed:
    case backup::RestoreOutcome::Busy:
        err(backup::restoreRefusedText(result.detail));
        return 1;
    case backup::RestoreOutcome::CopyFailed:
        err(backup::backupFailedText(result.detail));
        return 1;
    }
    // The switch has no default, which lets the compiler warn about an outcome without a case.
    // This return covers a value that matches none.
    return 1;
}

} // namespace velor::cli
