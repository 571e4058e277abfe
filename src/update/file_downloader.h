#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace velor::update {

// FileDownloader: fetches one file over HTTP(S) into a destination path in chunks of at most 1024
// bytes, reporting progress, errors and completion. Everything runs on the caller's event loop;
// the transfer never blocks it, so a cancel click is seen between any two chunks.
//
// With a signature key set, a complete file counts as downloaded only once its detached
// signature (the address + ".sig") checks against that key; otherwise the file is deleted.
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

    void setSignatureKey(const QByteArray& publicKeyBase64) { m_signatureKey = publicKeyBase64; }

    bool isBusy() const { return m_phase != Phase::Idle; }
    // The file the last transfer wrote and its signature, set only once that signature checked
    // against the key; empty otherwise. Whoever hands the file on checks it again with these.
    QString verifiedFile() const { return m_verifiedFile; }
    QByteArray verifiedSignature() const { return m_verifiedSignature; }
    bool isCancelled() const { return m_cancel; }
    qint64 bytesWritten() const { return m_written; }
    qint64 totalLength() const { return m_total; }

    // Texts of the errors raised through DownloadErrors.
    static QString notFoundText(const QString& url);
    static QString writeErrorText(int number, const QString& description);
    static QString noLengthText();
    static QString unverifiedText(const QString& reason);

signals:
    void DownloadErrors(const QString& message);
    void statusChanged(const QString& status);
    void DownloadProgress(int percent);
    void DowloadComplete();
    // The outcome: true when the file was received completely (and verified, with a key set).
    void finished(bool received);

private:
    enum class Phase { Idle, Transfer, Signature };

    void stopCancelled();
    void onHeaders();
    void onReplyFinished();
    void writeChunk();
    void scheduleChunk();
    void fail(const QString& message);
    void endTransfer();
    void checkSignature();
    void onSignatureFinished();
    void rejectInstaller(const QString& reason);
    void conclude(bool received);
    void dropReply(QNetworkReply*& reply);
    void removeFile();

    QNetworkAccessManager* m_network;
    QNetworkReply* m_reply = nullptr;
    QNetworkReply* m_signatureReply = nullptr;
    std::unique_ptr<QFile> m_file;
    QByteArray m_signatureKey;
    QString m_url;
    QString m_destination;
    QString m_verifiedFile;
    QByteArray m_verifiedSignature;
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
