#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <gtest/gtest.h>

namespace velor::testing {

// A small HTTP/1.1 server on 127.0.0.1 for network code. Each path has its answer, which may be
// cut short or held open to play a failing server; an unknown path gets 404. Every request head
// is kept so a test can check what was asked.
class TestHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray body;
        bool withLength = true;   // send Content-Length
        qint64 announced = -1;    // the Content-Length value, when not the body's size
        qint64 sendBytes = -1;    // send only this much of the body, then close (or hold)
        bool hold = false;        // after sendBytes, keep the connection open and say nothing
        bool closeAtOnce = false; // close the connection without answering
    };

    static Answer ok(const QByteArray& body, int status = 200)
    {
        Answer a;
        a.status = status;
        a.reason = status == 206 ? "Partial Content" : "OK";
        a.body = body;
        return a;
    }
    static Answer status(int status, const QByteArray& reason)
    {
        Answer a;
        a.status = status;
        a.reason = reason;
        return a;
    }

    TestHttpServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    ~TestHttpServer() override
    {
        for (const QPointer<QTcpSocket>& socket : m_sockets) {
            if (socket)
                socket->abort();
        }
    }

    void answer(const QString& path, const Answer& answer) { m_answers.insert(path, answer); }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // The request heads received so far, oldest first.
    const QList<QByteArray>& requests() const { return m_requests; }
    bool wasAsked(const QString& path) const
    {
        for (const QByteArray& head : m_requests) {
            if (head.startsWith("GET " + path.toUtf8() + ' '))
                return true;
        }
        return false;
    }

    // A port where nothing listens: taken, then given back.
    static QUrl deadUrl(const QString& path)
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    }

private:
    void onReadyRead(QTcpSocket* socket)
    {
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = pending.left(end);
        pending.clear();
        m_requests.append(head);
        const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
        const QString path = first.size() > 1 ? QString::fromUtf8(first[1]) : QString();
        reply(socket, m_answers.value(path, status(404, "Not Found")));
    }

    void reply(QTcpSocket* socket, const Answer& a)
    {
        if (a.closeAtOnce) {
            socket->disconnectFromHost();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + a.reason + "\r\n";
        out += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        if (a.withLength)
            out += "Content-Length: " + QByteArray::number(a.announced >= 0 ? a.announced : a.body.size()) + "\r\n";
        out += "\r\n";
        out += a.sendBytes >= 0 ? a.body.left(a.sendBytes) : a.body;
        socket->write(out);
        if (!a.hold)
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<QPointer<QTcpSocket>> m_sockets;
    QList<QByteArray> m_requests;
};

} // namespace velor::testing
