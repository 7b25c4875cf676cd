#pragma once

// The stand-in's database port: hands every accepted connection to a thread of
// its own, and follows the failure plan's "refuse" by closing and reopening
// its listening socket (so a refused client gets a real connection refusal).

#include "headoffice/server/ServerContext.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>

#include <memory>

namespace headoffice {

class ConnectionWorker;

class DatabaseListener : public QTcpServer
{
    Q_OBJECT
public:
    DatabaseListener(std::shared_ptr<ServerContext> context, QObject* parent = nullptr);
    ~DatabaseListener() override;

    // Binds address and port (0 = any free port) and starts listening unless
    // the plan says refuse. The port stays reserved across refusals.
    bool start(const QHostAddress& address, quint16 port, QString* error);
    quint16 boundPort() const { return m_port; }

    // Listens or stops listening as the failure plan now says.
    Q_INVOKABLE void followFailurePlan();
    // Ends every connection (open transactions roll back) and stops listening.
    void stop();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    std::shared_ptr<ServerContext> m_context;
    QList<QPointer<ConnectionWorker>> m_workers;
    QHostAddress m_address;
    quint16 m_port = 0;
};

} // namespace headoffice
