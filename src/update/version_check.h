#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace velor::update {

// Fetches the version file once and says whether it names a newer release. Any failure (no
// network, no server, an HTTP error, a timeout) counts as "not newer": the check is silent.
class VersionCheck : public QObject {
    Q_OBJECT
public:
    enum class Outcome { None, Unreachable, Newer, NotNewer };

    explicit VersionCheck(QObject* parent = nullptr);

    void start(const QUrl& versionFile, long long packedLocal);
    bool isRunning() const { return m_reply != nullptr; }
    // How the last check ended: Unreachable when the version file could not be fetched at all
    // (no network, no server, an HTTP error, a timeout), which the manual check reports.
    Outcome lastOutcome() const { return m_outcome; }
    // The newer release the last check found ("3.14", split like the running version), or empty.
    const QString& newerRelease() const { return m_newerRelease; }

signals:
    void finished(bool newer);

private:
    void onFinished();

    QNetworkAccessManager* m_network;
    QNetworkReply* m_reply = nullptr;
    long long m_packedLocal = 0;
    Outcome m_outcome = Outcome::None;
    QString m_newerRelease;
};

} // namespace velor::update
