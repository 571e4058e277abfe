/*
 * Tests the update check at three levels: the rule that judges a version text, the network request
 * that fetches it, and the main window that reacts to the answer. The two network tests run
 * against a local HTTP server on a free port, so the event loop must turn while they wait for the
 * result signal. Each case builds its own server and checker or window, so no recorded request or
 * signal count carries over.
 */
#include "support/shell_fixture.h"

#include "shell/ui/main_window.h"
#include "update/version_check.h"
#include "update/version_rule.h"

#include <QGroupBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace velor;
using namespace velor::testing;

namespace {

// A small HTTP server on 127.0.0.1 that answers every request with one status and body.
class VersionServer : public QObject {
public:
    VersionServer(int status, QByteArray body) : m_status(status), m_body(std::move(body))
    {
        // Without a port argument the system picks a free one, which url() reads back. ASSERT_TRUE
        // returns from the function and so cannot be used in a constructor.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is drained.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces; the answer waits for the blank line that
                    // ends the headers.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    const QByteArray reason = m_status == 200 ? "OK" : "Not Found";
                    socket->write("HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reason + "\r\n" +
                                  "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(m_body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + m_body);
                    // Closes only after the pending bytes are written, which matters for the 5 MB
                    // body.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/version.txt").arg(m_server.serverPort())); }
    QByteArray request() const { return m_request; }

private:
    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    QByteArray m_request;
};

// A port where nothing listens: taken, then given back.
QUrl deadUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // Read before close(), since a server that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/version.txt").arg(port));
}

} // namespace

TEST(VersionRule, ReadsTheLeadingNumberAndComparesPackedVersions)
{
    // A version text is a short number and nothing else: junk around a large number must not
    // pass for a newer release.
    const struct {
        QByteArray body;
        bool newer;
    } cases[] = {
        {"314", true},
        {"313", false},
        {"39", false},
        {"abc", false},
        {"", false},
        {" 400\r\n", true},
        {"-500", false},
        {"0000000000000314", true},
        {"314 beta", false},
        {"999<script>", false},
        {"999<script>alert(1)</script>", false},
        {QByteArray(5 * 1024 * 1024, '1'), false},
        {QByteArray(17, '9'), false},
    };
    // Only the first 40 bytes go into a failure message, because one body is 5 MB.
    for (const auto& c : cases)
        EXPECT_EQ(update::isNewerRelease(c.body, 313), c.newer) << c.body.left(40).constData();
}

TEST(VersionCheck, AsksTheServerAndStaysSilentOnFailure)
{
    struct Case {
        const char* what;
        int status;
        QByteArray body;
        bool serverUp;
        bool newer;
    };
    // The 404 row carries "999", which would count as newer if the status were ignored.
    const QList<Case> cases = {
        {"newer", 200, "314", true, true},
        {"same", 200, "313", true, false},
        {"older", 200, "39", true, false},
        {"not found", 404, "999", true, false},
        {"no server", 0, "", false, false},
        {"markup after the number", 200, "999<script>", true, false},
        {"5 MB of ones", 200, QByteArray(5 * 1024 * 1024, '1'), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VersionServer server(c.status, c.body);
        update::VersionCheck check;
        // Attached before start() so that no early signal is missed.
        QSignalSpy finished(&check, &update::VersionCheck::finished);
        check.start(c.serverUp ? server.url() : deadUrl(), 313);
        // Stops the test on a timeout, since first() below needs a recorded signal.
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        EXPECT_EQ(finished.first().first().toBool(), c.newer);
        if (c.serverUp) {
            EXPECT_TRUE(server.request().startsWith("GET /version.txt HTTP/1.1"));
        }
    }
}

TEST(VersionCheck, MainWindowShowsTheUpdatePanelOnlyForANewerRelease)
{
    // No current version is passed in here, so these rows depend on the window comparing against
    // 313.
    for (const auto& [body, shown] : {std::pair<QByteArray, bool>{"314", true}, {"313", false}, {"abc", false}}) {
        SCOPED_TRACE(body.constData());
        ShellFixture f;
        VersionServer server(200, body);
        widgetkit::Services services = f.services();
        // Set before the window is built from these services.
        services.web.versionFile = server.url();
        shell::MainWindow mainWindow(services);
        QString error;
        ASSERT_TRUE(mainWindow.load(&error)) << error.toStdString();
        // A child's isVisible() is true only when its window is shown too.
        mainWindow.show();
        // The panel is built when it first opens.
        const auto updatePanelShown = [&mainWindow] {
            auto* updatePanel = mainWindow.findChild<QGroupBox*>("Frame3");
            return updatePanel && updatePanel->isVisible();
        };
        EXPECT_FALSE(updatePanelShown());
        QSignalSpy done(&mainWindow, &shell::MainWindow::versionCheckFinished);
        mainWindow.runVersionCheck(); // what the ten-second timer runs
        EXPECT_FALSE(mainWindow.versionTimer().isActive()) << "the check runs once";
        ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }));
        EXPECT_EQ(updatePanelShown(), shown);
        // An older, equal or unreadable version must not raise a message either.
        EXPECT_TRUE(f.messages.messages.isEmpty());
    }
}
