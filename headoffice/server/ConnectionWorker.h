#pragma once

// One client connection of the stand-in, served on a thread of its own with
// blocking socket calls: login, then statements one at a time on the
// connection's own engine session. Whatever ends the connection (close, drop,
// socket error, eviction, server stop) rolls back an open transaction.
//
// Each message is checked against the connection's state by its type byte
// before it is decoded: before login only a login (of at most a few KiB) is
// read, after it only requests.

#include "headoffice/protocol/Framing.h"
#include "headoffice/protocol/Messages.h"
#include "headoffice/server/ServerContext.h"

#include <QHostAddress>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <memory>

class QTcpSocket;

namespace headoffice {

class ConnectionWorker : public QThread
{
    Q_OBJECT
public:
    ConnectionWorker(qintptr descriptor, const QHostAddress& peer, std::shared_ptr<ServerContext> context,
                     QObject* parent = nullptr);

    QHostAddress peer() const { return m_peer; }
    // True once the client has logged in.
    bool loggedIn() const { return m_loggedIn.load(); }
    // Thread-safe: ends the connection soon; a running statement fails at once.
    void end();
    bool isEnding() const { return m_ended.load(); }

protected:
    void run() override;

private:
    enum class ReadStatus { Frame, Closed, TimedOut, Bad };
    ReadStatus readFrame(QTcpSocket& socket, protocol::FrameReader& reader, int timeoutMs, QByteArray* payload);
    bool send(QTcpSocket& socket, const protocol::Message& m);
    bool sendFrame(QTcpSocket& socket, const QByteArray& frame);
    void stall(QTcpSocket& socket);
    std::unique_ptr<Session> login(QTcpSocket& socket, protocol::FrameReader& reader);
    void serve(QTcpSocket& socket);
    // The answer's frame.
    QByteArray runStatement(Session& session, const protocol::Execute& ex, QByteArray spare);
    bool ending() const { return m_ended.load() || m_context->stopping.load(); }

    qintptr m_descriptor;
    QHostAddress m_peer;
    std::shared_ptr<ServerContext> m_context;
    std::atomic_bool m_loggedIn{false};
    std::atomic_bool m_ended{false};
    QMutex m_sessionMutex;
    Session* m_session = nullptr;  // while serving; guarded by m_sessionMutex
};

} // namespace headoffice
