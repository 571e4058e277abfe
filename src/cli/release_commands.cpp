#include "cli/release_commands.h"

#include "common/web_addresses.h"
#include "update/release_signature.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <sodium.h>

namespace velor::cli {

namespace {

void print(FILE* stream, const QString& line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The value after `name`, or empty.
QString option(const QStringList& args, const QString& name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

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
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
        wipe(keys.secretKey);
        print(stderr, QStringLiteral("keygen: cannot create %1 (%2); an existing key file is never replaced")
                          .arg(path, file.errorString()));
        return 1;
    }
    const bool written = file.write(keys.secretKey + '\n') == keys.secretKey.size() + 1 && file.flush();
    wipe(keys.secretKey);
    file.close();
    if (!written) {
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
    const QString keyPath = option(args, QStringLiteral("--key"));
    const qsizetype keyAt = args.indexOf(QStringLiteral("--key"));
    QString installer;
    for (qsizetype i = 2; i < args.size(); ++i) {
        if (i != keyAt && i != keyAt + 1)
            installer = args[i];
    }
    if (keyPath.isEmpty() || installer.isEmpty()) {
        print(stderr, QStringLiteral("usage: velor-cli sign-release --key SECRETKEYFILE FILE"));
        return 2;
    }
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        print(stderr, QStringLiteral("sign-release: cannot read %1: %2").arg(keyPath, keyFile.errorString()));
        return 1;
    }
    QByteArray secret = keyFile.read(1024);
    keyFile.close();
    QString error;
    const QByteArray signature = update::signFile(installer, secret, &error);
    const QByteArray publicKey = update::publicKeyOf(secret);
    wipe(secret);
    if (signature.isEmpty()) {
        print(stderr, QStringLiteral("sign-release: ") + error);
        return 1;
    }
    QSaveFile out(installer + QStringLiteral(".sig"));
    if (!out.open(QIODevice::WriteOnly) || out.write(signature + '\n') != signature.size() + 1 || !out.commit()) {
        print(stderr, QStringLiteral("sign-release: cannot write %1: %2").arg(out.fileName(), out.errorString()));
        return 1;
    }
    print(stdout, QStringLiteral("wrote %1").arg(out.fileName()));
    if (publicKey != QByteArray(web::kReleasePublicKey)) {
        print(stderr, QStringLiteral("warning: this key is not the one built into this program; installations of "
                                     "this version will refuse the installer"));
    }
    return 0;
}

} // namespace velor::cli
