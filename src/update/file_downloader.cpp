#include "update/file_downloader.h"

#include "update/release_signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>
#include <QTimer>

namespace velor::update {

namespace {

constexpr qint64 kChunk = 1024;
constexpr qint64 kReadBuffer = 64 * 1024; // what Qt may hold ahead of the file
constexpr int kIdleTimeoutMs = 30000;     // a server silent this long has gone

QNetworkRequest requestFor(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A redirect is answered like any other unexpected status, not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Content-Length must count the bytes written to disk, so nothing may be unpacked on the way.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

// The first line of the reply's headers, as far as Qt still knows it.
QString statusLine(QNetworkReply* reply)
{
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid())
        return {};
    const bool http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    QString line = (http2 ? QStringLiteral("HTTP/2 ") : QStringLiteral("HTTP/1.1 ")) + code.toString();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (!reason.isEmpty())
        line += u' ' + reason;
    return line;
}

// The nearest folder on the way to `path` that exists, for asking its file system for room.
QString existingFolderOf(const QString& path)
{
    QFileInfo info(QFileInfo(path).absolutePath());
    while (!info.exists() && !info.isRoot() && info.absoluteFilePath() != info.absolutePath())
        info = QFileInfo(info.absolutePath());
    return info.absoluteFilePath();
}

// Counts how deep we are inside our own signals, where a handler may call Cancel.
class SignalScope {
public:
    explicit SignalScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~SignalScope() { --m_depth; }

private:
    int& m_depth;
};

} // namespace

FileDownloader::FileDownloader(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_idleTimer(new QTimer(this)),
      m_idleTimeoutMs(kIdleTimeoutMs)
{
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &FileDownloader::onIdleTimeout);
}

FileDownloader::~FileDownloader()
{
    // Going away in the middle of a transfer leaves no partial file behind.
    if (m_phase != Phase::Idle) {
        dropReply(m_reply);
        dropReply(m_manifestReply);
        removeFile();
    }
}

QString FileDownloader::notFoundText(const QString& url)
{
    return QStringLiteral("The file, \"") + url + QStringLiteral("\" was not found!");
}

QString FileDownloader::writeErrorText(int number, const QString& description)
{
    return QStringLiteral("Cannot write file to disk.\r\rError %1: %2").arg(number).arg(description);
}

QString FileDownloader::noLengthText()
{
    return QStringLiteral("سرور اندازه فايل را اعلام نكرد؛ چيزي دانلود نشد. كمي بعد دوباره امتحان كنيد.");
}

QString FileDownloader::unverifiedText(const QString& reason)
{
    return QStringLiteral("فايل نصب دانلود شد اما امضاي ناشر آن تاييد نشد (%1).\r\n"
                          "فايل پاك شد و اجرا نمي شود.")
        .arg(reason);
}

QString FileDownloader::timedOutText(int seconds)
{
    return QStringLiteral("مهلت دانلود تمام شد: سرور %1 ثانيه چيزي نفرستاد. فايل نيمه كاره پاك شد؛ "
                          "كمي بعد دوباره امتحان كنيد.")
        .arg(seconds);
}

void FileDownloader::DownloadFile(const QString& url, const QString& destination, const QString& userName,
                                  const QString& password)
{
    if (m_phase != Phase::Idle)
        return;
    ++m_serial;
    m_phase = Phase::Transfer;
    m_cancel = false;
    m_headersDone = false;
    m_replyDone = false;
    m_chunkQueued = false;
    m_fileCreated = false;
    m_written = 0;
    m_total = 0;
    m_url = url;
    m_destination = destination;
    m_verifiedFile.clear();
    m_verifiedManifest.clear();
    {
        const SignalScope scope(m_signalDepth);
        emit statusChanged(QStringLiteral("Getting file information"));
    }
    if (m_cancel) {
        m_phase = Phase::Idle;
        conclude(false);
        return;
    }

    QUrl address(url);
    if (!userName.isEmpty())
        address.setUserName(userName);
    if (!password.isEmpty())
        address.setPassword(password);
    QNetworkRequest request = requestFor(address);
    // The whole file, from its first byte.
    request.setRawHeader("Range", "bytes=0-");
    m_reply = m_network->get(request);
    m_reply->setReadBufferSize(kReadBuffer);
    // Our own watch on a silent server rather than Qt's transfer timeout, whose abort would read
    // as a connection cut short.
    m_idleTimer->start(m_idleTimeoutMs);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &FileDownloader::heardFromServer);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &FileDownloader::onHeaders);
    connect(m_reply, &QNetworkReply::readyRead, this, &FileDownloader::heardFromServer);
    connect(m_reply, &QNetworkReply::readyRead, this, &FileDownloader::scheduleChunk);
    connect(m_reply, &QNetworkReply::finished, this, &FileDownloader::onReplyFinished);
}

void FileDownloader::Cancel()
{
    m_cancel = true;
    if (m_phase == Phase::Idle)
        return;
    if (m_signalDepth == 0) {
        stopCancelled();
        return;
    }
    // Called from a handler of one of our own signals: the transfer ends once that handler has
    // returned, from the event loop.
    const quint64 serial = m_serial;
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == m_serial && m_cancel)
            stopCancelled();
    });
}

void FileDownloader::stopCancelled()
{
    if (m_phase == Phase::Transfer) {
        endTransfer();
    } else if (m_phase == Phase::Manifest) {
        dropReply(m_manifestReply);
        removeFile();
        m_phase = Phase::Idle;
        conclude(false);
    }
}

void FileDownloader::heardFromServer()
{
    if (m_phase == Phase::Transfer)
        m_idleTimer->start(m_idleTimeoutMs);
}

void FileDownloader::onIdleTimeout()
{
    if (m_phase != Phase::Transfer)
        return;
    // Bytes still waiting to be written are not silence.
    if (m_reply && m_reply->bytesAvailable() > 0) {
        m_idleTimer->start(m_idleTimeoutMs);
        return;
    }
    fail(timedOutText(qMax(1, m_idleTimeoutMs / 1000)));
}

void FileDownloader::onHeaders()
{
    if (m_headersDone || m_phase != Phase::Transfer)
        return;
    const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid())
        return; // not an answer yet
    m_headersDone = true;
    switch (code.toInt()) {
    case 200:
    case 206:
        break;
    case 204:
        fail(QStringLiteral("Nothing to download!"));
        return;
    case 401:
        fail(QStringLiteral("Authorization failed!"));
        return;
    case 404:
        fail(notFoundText(m_url));
        return;
    default: {
        const QString line = statusLine(m_reply);
        fail(QStringLiteral("The server returned the following response:\r\r") +
             (line.isEmpty() ? QStringLiteral("<nothing>") : line));
        return;
    }
    }

    // Without a positive length nothing could tell a whole file from a cut one.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    m_total = length.isValid() ? length.toLongLong() : 0;
    if (m_total <= 0) {
        m_total = 0;
        fail(noLengthText());
        return;
    }

    const QStorageInfo storage(existingFolderOf(m_destination));
    if (storage.isValid() && storage.bytesAvailable() < m_total) {
        fail(QStringLiteral("There is not enough free space on disk for this file."));
        return;
    }

    QDir().mkpath(QFileInfo(m_destination).absolutePath());
    m_file = std::make_unique<QFile>(m_destination);
    // Unbuffered, so a full disk shows at the chunk that hit it.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        const QString text = writeErrorText(int(m_file->error()), m_file->errorString());
        m_file.reset();
        fail(text);
        return;
    }
    m_fileCreated = true;
    scheduleChunk();
}

void FileDownloader::scheduleChunk()
{
    if (!m_headersDone)
        onHeaders();
    if (m_chunkQueued || !m_file || m_phase != Phase::Transfer)
        return;
    m_chunkQueued = true;
    const quint64 serial = m_serial;
    // One chunk per pass of the event loop, so a click is seen between any two chunks.
    QTimer::singleShot(0, this, [this, serial] {
        if (serial != m_serial)
            return;
        m_chunkQueued = false;
        writeChunk();
    });
}

void FileDownloader::writeChunk()
{
    if (m_phase != Phase::Transfer || !m_file || !m_reply)
        return;
    if (m_cancel) {
        endTransfer();
        return;
    }
    const QByteArray chunk = m_reply->read(kChunk);
    if (!chunk.isEmpty()) {
        if (m_file->write(chunk) != chunk.size()) {
            m_cancel = true;
            fail(writeErrorText(int(m_file->error()), m_file->errorString()));
            return;
        }
        if (m_cancel) {
            endTransfer();
            return;
        }
        m_written += chunk.size();
        {
            const SignalScope scope(m_signalDepth);
            emit DownloadProgress(int(qMin<qint64>(100, qRound64(double(m_written) / double(m_total) * 100.0))));
        }
        if (m_cancel || m_phase != Phase::Transfer) {
            if (m_phase == Phase::Transfer)
                endTransfer();
            return;
        }
    }
    if (m_reply->bytesAvailable() > 0)
        scheduleChunk();
    else if (m_replyDone)
        endTransfer();
}

void FileDownloader::onReplyFinished()
{
    if (m_phase != Phase::Transfer)
        return;
    m_replyDone = true;
    if (!m_headersDone) {
        onHeaders();
        if (m_phase != Phase::Transfer)
            return;
    }
    if (!m_headersDone) {
        // No answer at all: the server could not be reached or said nothing.
        const QNetworkReply::NetworkError error = m_reply->error();
        if (error < QNetworkReply::ContentAccessDenied) // connection and proxy errors
            fail(QStringLiteral("Cannot establish connection."));
        else
            fail(QStringLiteral("Error: ") + m_reply->errorString() + QStringLiteral(" occurred."));
        return;
    }
    // What is still buffered goes to the file first; the last chunk ends the transfer.
    if (m_reply->bytesAvailable() > 0)
        scheduleChunk();
    else if (!m_chunkQueued)
        endTransfer();
}

void FileDownloader::fail(const QString& message)
{
    m_cancel = true;
    {
        const SignalScope scope(m_signalDepth);
        emit DownloadErrors(message);
    }
    endTransfer();
}

void FileDownloader::endTransfer()
{
    if (m_phase != Phase::Transfer)
        return;
    m_idleTimer->stop();
    dropReply(m_reply);
    bool closedWhole = false;
    if (m_file) {
        m_file->close();
        closedWhole = m_file->error() == QFileDevice::NoError;
    }
    if (m_fileCreated && closedWhole && m_total > 0 && m_written == m_total && !m_cancel) {
        m_file.reset();
        if (m_releaseKey.isEmpty()) {
            m_phase = Phase::Idle;
            emit DowloadComplete();
            conclude(true);
        } else {
            fetchManifest();
        }
        return;
    }
    if (m_fileCreated && !QFileInfo::exists(m_destination))
        m_cancel = true;
    else if (!m_cancel) {
        const SignalScope scope(m_signalDepth);
        emit DownloadErrors(QStringLiteral("The connection with the server was reset."));
    }
    removeFile();
    m_phase = Phase::Idle;
    conclude(false);
}

void FileDownloader::fetchManifest()
{
    m_phase = Phase::Manifest;
    QNetworkRequest request = requestFor(QUrl(m_url + QStringLiteral(".manifest")));
    request.setTransferTimeout(m_idleTimeoutMs);
    m_manifestReply = m_network->get(request);
    m_manifestReply->setReadBufferSize(kMaxManifestSize + 1);
    connect(m_manifestReply, &QNetworkReply::finished, this, &FileDownloader::onManifestFinished);
    // A manifest longer than any real one is not waited for.
    connect(m_manifestReply, &QNetworkReply::readyRead, this, [this] {
        if (m_manifestReply && m_manifestReply->bytesAvailable() > kMaxManifestSize)
            m_manifestReply->abort();
    });
}

void FileDownloader::onManifestFinished()
{
    if (m_phase != Phase::Manifest || !m_manifestReply)
        return;
    QNetworkReply* reply = m_manifestReply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray text = reply->read(kMaxManifestSize + 1);
    const bool oversized = text.size() > kMaxManifestSize || reply->error() == QNetworkReply::OperationCanceledError;
    const bool received = reply->error() == QNetworkReply::NoError && (status == 200 || status == 206);
    dropReply(m_manifestReply);
    if (m_cancel) {
        removeFile();
        m_phase = Phase::Idle;
        conclude(false);
        return;
    }
    if (oversized) {
        rejectInstaller(releaseCheckReason(ReleaseCheck::Malformed));
        return;
    }
    if (!received) {
        rejectInstaller(QStringLiteral("مشخصات امضا شده نسخه روي سرور پيدا نشد"));
        return;
    }
    const ReleaseCheck check = verifyRelease(m_destination, text, m_releaseKey, m_packedLocal);
    if (check != ReleaseCheck::Valid) {
        rejectInstaller(releaseCheckReason(check));
        return;
    }
    m_verifiedFile = m_destination;
    m_verifiedManifest = text;
    m_phase = Phase::Idle;
    emit DowloadComplete();
    conclude(true);
}

void FileDownloader::rejectInstaller(const QString& reason)
{
    // The file goes before anyone hears of it, so nothing can start it.
    removeFile();
    m_phase = Phase::Idle;
    m_cancel = true;
    {
        const SignalScope scope(m_signalDepth);
        emit DownloadErrors(unverifiedText(reason));
    }
    conclude(false);
}

void FileDownloader::conclude(bool received)
{
    m_file.reset();
    emit finished(received);
}

void FileDownloader::dropReply(QNetworkReply*& reply)
{
    if (!reply)
        return;
    QNetworkReply* going = reply;
    reply = nullptr;
    going->disconnect(this);
    // Deleting a running reply aborts it; an explicit abort here would race with an error Qt has
    // already queued for it.
    going->deleteLater();
}

void FileDownloader::removeFile()
{
    if (m_file)
        m_file->close();
    m_file.reset();
    // Only a file this transfer created or truncated; never whatever else the path names.
    if (m_fileCreated && QFileInfo(m_destination).isFile())
        QFile::remove(m_destination);
    m_fileCreated = false;
}

} // namespace velor::update
