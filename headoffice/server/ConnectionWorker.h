#pragma once

// One client connection of the stand-in, served on a thread of its own with
// blocking socket calls: login, then statements one at a time on the
// connection's own engine session. Whatever ends the connection (close, drop,
// socket error, server stop) rolls back an open transaction.

#include "headoffice/protocol/Framing.h"
#include "headoffice/protocol/Messages.h"
#include "headoffice/server/ServerContext.h"

#include <QThread>

#include <memory>

class QTcpSocket;

namespace headoffice {

class ConnectionWorker : public QThread
{
    Q_OBJECT
public:
    ConnectionWorker(qintptr descriptor, std::shared_ptr<ServerContext> context, QObject* parent = nullptr);

protected:
    void run() override;

private:
    enum class ReadStatus { Frame, Closed, TimedOut, Bad };
    ReadStatus readFrame(QTcpSocket& socket, protocol::FrameReader& reader, int timeoutMs, QByteArray* payload);
    bool send(QTcpSocket& socket, const protocol::Message& m);
    void stall(QTcpSocket& socket);
    void serve(QTcpSocket& socket);
    protocol::Message runStatement(Session& session, const protocol::Execute& ex);

    qintptr m_descriptor;
    std::shared_ptr<ServerContext> m_context;
};

} // namespace headoffice
