/*
 * Runs one asynchronous GET of the version file at a time and turns the reply into an outcome.
 * start() keeps the local version and the pending reply; onFinished() compares the body with that
 * version. The results are stored before finished is emitted, so its receivers can read them.
 */
#include "update/version_check.h"

#include "update/version_rule.h"

#include "common/version.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace velor::update {

namespace {
constexpr int kTimeoutMs = 15000;
constexpr qint64 kMaxBody = 4096; // the file is one number; anything longer is not ours
} // namespace

VersionCheck::VersionCheck(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

void VersionCheck::start(const QUrl& versionFile, long long packedLocal)
{
    if (m_reply)
        return;
    m_packedLocal = packedLocal;
    QNetworkRequest request(versionFile);
    request.setTransferTimeout(kTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &VersionCheck::onFinished);
}

void VersionCheck::onFinished()
{
    QNetworkReply* reply = m_reply;
    // Cleared before finished is emitted, so a receiver finds isRunning() false and may call
    // start() again.
    m_reply = nullptr;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means the reply carried no HTTP status, as with a file address.
    const bool ok = reply->error() == QNetworkReply::NoError && (status == 0 || status == 200);
    const QByteArray body = ok ? reply->read(kMaxBody) : QByteArray();
    const bool newer = ok && isNewerRelease(body, m_packedLocal);
    m_outcome = !ok ? Outcome::Unreachable : newer ? Outcome::Newer : Outcome::NotNewer;
    m_newerRelease.clear();
    if (newer) {
        // Packed like the running version: its major's digits first, then the minor's.
        const QString packed = releaseNumber(body).toString();
        // With major version 3, one digit is split off: 314 becomes 3.14.
        const qsizetype majorDigits = QString::number(kVersionMajor).size();
        m_newerRelease =
            packed.size() > majorDigits ? packed.left(majorDigits) + u'.' + packed.mid(majorDigits) : packed;
    }
    emit finished(newer);
}

} // namespace velor::update
