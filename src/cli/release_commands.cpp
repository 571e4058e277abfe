/*
 * Three command-line steps of a release: making a signing key pair, signing an installer into a
 * manifest, and checking an installer against its manifest. The cryptography is left to the update
 * namespace, while the code here parses arguments, handles files and turns results into messages
 * and exit codes. A key file from the first step feeds the second, whose manifest the third finds
 * by default beside the installer. Results go to stdout, errors and warnings to stderr. Exit code
 * 0 means success, 1 a failed operation and 2 unusable arguments.
 */
#include "cli/release_commands.h"

#include "common/version.h"
#include "common/web_addresses.h"
#include "update/release_signature.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSaveFile>
#include <cstdio>
#include <sodium.h>

namespace velor::cli {

namespace {

void print(FILE* stream, const QString& line)
{
    // The newline is joined on before encoding, so text and line end go out in one write, as UTF-8
    // whatever the locale.
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The value after `name`, or empty.
QString option(const QStringList& args, const QString& name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

// Reads `--name value` pairs into their strings and the one remaining argument into `file`; false
// when an option lacks its value or anything but one file is left.
bool readArguments(const QStringList& args, const QList<QPair<QString, QString*>>& options, QString* file)
{
    QStringList rest;
    // Indexes 0 and 1 hold the program and the command name. For `--key a.key setup.exe`, index 2
    // matches, index 3 is consumed as its value, and index 4 falls through to `rest`.
    for (qsizetype i = 2; i < args.size(); ++i) {
        bool matched = false;
        for (const auto& [name, value] : options) {
            if (args[i] == name) {
                if (i + 1 >= args.size())
                    return false;
                *value = args[++i];
                matched = true;
                break;
            }
        }
        if (!matched)
            rest << args[i];
    }
    // An unknown option lands in `rest` like a file would. The count catches `--foo setup.exe` as
    // two leftovers, and the dash test catches a lone `--foo`.
    if (rest.size() != 1 || rest.first().startsWith(u'-'))
        return false;
    *file = rest.first();
    return true;
}

// Zeroes the bytes before releasing them. The array should be their only holder: data() detaches
// shared storage, and then just the new copy would be zeroed.
void wipe(QByteArray& secret)
{
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), size_t(secret.size()));
    secret.clear();
}

} // namespace

int keygen(const QStringList& args)
{
    QString path = option(args, QStringLiteral("--key"));
    if (path.isEmpty())
        path = QStringLiteral("velor-release.key");
    update::ReleaseKeyPair keys = update::generateReleaseKeys();
    if (keys.secretKey.isEmpty()) {
        print(stderr, QStringLiteral("keygen: the signature library could not start"));
        return 1;
    }
    // A new file readable by its owner alone; an existing key is never overwritten.
    QFile file(path);
    // NewOnly joins the existence test and the creation in one step, and the permissions are given
    // at creation, so the file never starts out with wider access.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
        wipe(keys.secretKey);
        print(stderr, QStringLiteral("keygen: cannot create %1 (%2); an existing key file is never replaced")
                          .arg(path, file.errorString()));
        return 1;
    }
    // The expected count includes the newline. flush() empties the buffer here, so that a full
    // disk shows up in `written` instead of going unnoticed at close.
    const bool written = file.write(keys.secretKey + '\n') == keys.secretKey.size() + 1 && file.flush();
    wipe(keys.secretKey);
    file.close();
    if (!written) {
        // A partial key file left behind would also make the next run fail, because NewOnly
        // refuses an existing path.
        file.remove();
        print(stderr, QStringLiteral("keygen: cannot write %1").arg(path));
        return 1;
    }
    print(stdout, QStringLiteral("secret key: %1 (keep it off the web server)").arg(path));
    print(stdout, QStringLiteral("public key: %1").arg(QString::fromLatin1(keys.publicKey)));
    print(stdout, QStringLiteral("Put the public key into web::kReleasePublicKey in src/common/web_addresses.h."));
    return 0;
}

int signRelease(const QStringList& args)
{
    QString keyPath;
    QString installer;
    // Defaults are set before parsing, since readArguments writes only to the strings whose
    // options are given.
    QString name = QFileInfo(web::kPackagePath).fileName();
    QString versionText = QString::number(packedVersion());
    if (!readArguments(args,
                       {{QStringLiteral("--key"), &keyPath},
                        {QStringLiteral("--version"), &versionText},
                        {QStringLiteral("--name"), &name}},
                       &installer) ||
        keyPath.isEmpty()) {
        print(stderr,
              QStringLiteral("usage: velor-cli sign-release --key SECRETKEYFILE [--version N] [--name NAME] FILE"));
        return 2;
    }
    bool versionOk = false;
    const long long version = versionText.toLongLong(&versionOk);
    // The whole text must be one number that fits: `314` passes, while `3.1.4`, an empty value or
    // an overflow clears `versionOk`. Zero and negative numbers are refused too.
    if (!versionOk || version <= 0) {
        print(stderr,
              QStringLiteral("sign-release: the version is a packed version such as 314, not %1").arg(versionText));
        return 2;
    }
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        print(stderr, QStringLiteral("sign-release: cannot read %1: %2").arg(keyPath, keyFile.errorString()));
        return 1;
    }
    // The read is capped, so a wrong path to a huge file is not loaded whole. The bytes are passed
    // on as read, including the newline that keygen appends.
    QByteArray secret = keyFile.read(1024);
    keyFile.close();
    QString error;
    const QByteArray manifest = update::makeManifest(installer, name, version, secret, &error);
    // Derived while the secret still exists, for the comparison at the end. The wipe comes before
    // the manifest is tested, so the failure path erases the key as well.
    const QByteArray publicKey = update::publicKeyOf(secret);
    wipe(secret);
    if (manifest.isEmpty()) {
        print(stderr, QStringLiteral("sign-release: ") + error);
        return 1;
    }
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failed write
    // leaves an earlier manifest intact. `setup.exe` gives `setup.exe.manifest`.
    QSaveFile out(installer + QStringLiteral(".manifest"));
    if (!out.open(QIODevice::WriteOnly) || out.write(manifest) != manifest.size() || !out.commit()) {
        print(stderr, QStringLiteral("sign-release: cannot write %1: %2").arg(out.fileName(), out.errorString()));
        return 1;
    }
    print(stdout, QStringLiteral("wrote %1: release %2, published as %3").arg(out.fileName()).arg(version).arg(name));
    // A mismatch only warns: the manifest stays written and the exit code is still 0.
    if (publicKey != QByteArray(web::kReleasePublicKey)) {
        print(stderr, QStringLiteral("warning: this key is not the one built into this program; installations of "
                                     "this version will refuse the installer"));
    }
    return 0;
}

// Adds exit code 3 for an installer that is genuine but not newer than `--against`, so scripts can
// tell it from a refused one, which gives 1.
int verifyRelease(const QStringList& args)
{
    QString installer;
    QString manifestPath;
    QString publicKey = QString::fromLatin1(web::kReleasePublicKey);
    QString againstText = QString::number(packedVersion());
    if (!readArguments(args,
                       {{QStringLiteral("--manifest"), &manifestPath},
                        {QStringLiteral("--public-key"), &publicKey},
                        {QStringLiteral("--against"), &againstText}},
                       &installer)) {
        print(stderr, QStringLiteral("usage: velor-cli verify-release [--manifest FILE.manifest] [--public-key KEY] "
                                     "[--against N] FILE"));
        return 2;
    }
    bool againstOk = false;
    const long long against = againstText.toLongLong(&againstOk);
    // Zero is allowed here, unlike when signing, and every version that signRelease accepts is
    // newer than it.
    if (!againstOk || against < 0) {
        print(stderr,
              QStringLiteral("verify-release: --against takes a packed version such as 313, not %1").arg(againstText));
        return 2;
    }
    if (manifestPath.isEmpty())
        manifestPath = installer + QStringLiteral(".manifest");
    QFile manifestFile(manifestPath);
    if (!QFileInfo(manifestPath).isFile() || !manifestFile.open(QIODevice::ReadOnly)) {
        print(stderr, QStringLiteral("verify-release: cannot read the manifest %1: %2")
                          .arg(manifestPath, manifestFile.errorString()));
        return 1;
    }
    // One byte beyond the limit is read so that an oversized manifest arrives too long, instead of
    // being cut to a length that looks acceptable.
    const QByteArray manifestText = manifestFile.read(update::kMaxManifestSize + 1);
    // Everything but the version first, so a genuine older release is told from a forged one.
    update::ReleaseManifest manifest;
    // The -1 lies below every version signRelease accepts, which leaves the age comparison to the
    // code further down.
    const update::ReleaseCheck check =
        update::verifyRelease(installer, manifestText, publicKey.toLatin1(), -1, &manifest);
    if (check != update::ReleaseCheck::Valid) {
        print(stderr,
              QStringLiteral("verify-release: %1 is refused: %2").arg(installer, update::releaseCheckReason(check)));
        return 1;
    }
    print(stdout, QStringLiteral("%1: signed release %2, published as %3, %4 bytes, SHA-256 %5")
                      .arg(installer)
                      .arg(manifest.version)
                      .arg(manifest.fileName)
                      .arg(manifest.size)
                      .arg(QString::fromLatin1(manifest.sha256.toHex())));
    // Equal counts as not newer: release 314 against 314 returns 3, against 313 it goes on to
    // success.
    if (manifest.version <= against) {
        print(stderr, QStringLiteral("verify-release: release %1 is not newer than %2; installations of %2 refuse it "
                                     "as an update")
                          .arg(manifest.version)
                          .arg(against));
        return 3;
    }
    print(stdout,
          QStringLiteral("installations older than %1 (such as %2) accept it").arg(manifest.version).arg(against));
    return 0;
}

} // namespace velor::cli
