#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace velor::update {

// FileDownloader: fetches one file over HTTP(S) into a destination path in chunks of at most 1024
// bytes, reporting progress, errors and completion. Everything runs on the caller's event loop;
// the transfer never blocks it, so a cancel click is seen between any two chunks.
//
// With a release key set, a complete file counts as downloaded only once the signed manifest
// published beside it (the address + ".manifest") checks against that key, names a release newer
// than the running one, and matches the file's name, size and digest; otherwise the file is deleted.
// A server that sends nothing for the idle timeout ends the transfer with timedOutText().
class FileDownloader : public QObject {
    Q_OBJECT
public:
    explicit FileDownloader(QObject* parent = nullptr);
    ~FileDownloader() override;

    // Starts the transfer; its outcome arrives with finished(). Ignored while one is running.
    void DownloadFile(const QString& url, const QString& destination, const QString& userName = QString(),
                      const QString& password = QString());
    // Stops the running transfer; the partial file is deleted and no completion is raised.
    void Cancel();

    void setReleaseKey(const QByteArray& publicKeyBase64, long long packedLocal)
    {
        m_releaseKey = publicKeyBase64;
        m_packedLocal = packedLocal;
    }
    // How long the server may stay silent before the transfer counts as timed out.
    void setIdleTimeout(int milliseconds) { m_idleTimeoutMs = milliseconds; }

    bool isBusy() const { return m_phase != Phase::Idle; }
    // The file the last transfer wrote and its manifest, set only once that manifest checked
    // against the key and the file; empty otherwise. Whoever hands the file on checks it again.
    QString verifiedFile() const { return m_verifiedFile; }
    QByteArray verifiedManifest() const { return m_verifiedManifest; }
    bool isCancelled() const { return m_cancel; }
    qint64 bytesWritten() const { return m_written; }
    qint64 totalLength() const { return m_total; }

    // Texts of the errors raised through DownloadErrors.
    static QString notFoundText(const QString& url);
    static QString writeErrorText(int number, const QString& description);
    static QString noLengthText();
    static QString unverifiedText(const QString& reason);
    static QString timedOutText(int seconds);

signals:
    void DownloadErrors(const QString& message);
    void statusChanged(const QString& status);
    void DownloadProgress(int percent);
    void DowloadComplete();
    // The outcome: true when the file was received completely (and verified, with a key set).
    void finished(bool received);

private:
    enum class Phase { Idle, Transfer, Manifest };

    void stopCancelled();
    void onHeaders();
    void onReplyFinished();
    void writeChunk();
    void scheduleChunk();
    void fail(const QString& message);
    void endTransfer();
    void fetchManifest();
    void onManifestFinished();
    void onIdleTimeout();
    void heardFromServer();
    void rejectInstaller(const QString& reason);
    void conclude(bool received);
    void dropReply(QNetworkReply*& reply);
    void removeFile();

    QNetworkAccessManager* m_network;
    QNetworkReply* m_reply = nullptr;
    QNetworkReply* m_manifestReply = nullptr;
    QTimer* m_idleTimer;
    std::unique_ptr<QFile> m_file;
    QByteArray m_releaseKey;
    long long m_packedLocal = 0;
    int m_idleTimeoutMs;
    QString m_url;
    QString m_destination;
    QString m_verifiedFile;
    QByteArray m_verifiedManifest;
    Phase m_phase = Phase::Idle;
    int m_signalDepth = 0;
    quint64 m_serial = 0; // tells a queued cancel of an earlier transfer from the running one
    bool m_cancel = false;
    bool m_headersDone = false;
    bool m_replyDone = false;
    bool m_chunkQueued = false;
    bool m_fileCreated = false;
    qint64 m_written = 0;
    qint64 m_total = 0;
};

} // namespace velor::update
