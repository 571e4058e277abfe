#pragma once

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace velor::update {

// Fetches the version file once and says whether it names a newer release. Any failure (no
// network, no server, an HTTP error, a timeout) counts as "not newer": the check is silent.
class VersionCheck : public QObject {
    Q_OBJECT
public:
    explicit VersionCheck(QObject* parent = nullptr);

    void start(const QUrl& versionFile, long long packedLocal);
    bool isRunning() const { return m_reply != nullptr; }

signals:
    void finished(bool newer);

private:
    void onFinished();

    QNetworkAccessManager* m_network;
    QNetworkReply* m_reply = nullptr;
    long long m_packedLocal = 0;
};

} // namespace velor::update
