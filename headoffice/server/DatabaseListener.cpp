#include "headoffice/server/DatabaseListener.h"

#include "headoffice/server/ConnectionWorker.h"

#include <unistd.h>

namespace headoffice {

namespace {
// Each connection is a thread: more than this at once is a runaway client.
constexpr int MaxConnections = 64;
}

DatabaseListener::DatabaseListener(std::shared_ptr<ServerContext> context, QObject* parent)
    : QTcpServer(parent)
    , m_context(std::move(context))
{
}

DatabaseListener::~DatabaseListener()
{
    stop();
}

bool DatabaseListener::start(const QHostAddress& address, quint16 port, QString* error)
{
    m_address = address;
    if (!listen(address, port)) {
        if (error) {
            *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(errorString());
        }
        return false;
    }
    m_port = serverPort();
    followFailurePlan();
    return true;
}

void DatabaseListener::followFailurePlan()
{
    const bool refuse = m_context->failures.rules().refuse;
    if (refuse && isListening()) {
        close();
    } else if (!refuse && !isListening() && m_port != 0 && !m_context->stopping) {
        listen(m_address, m_port);
    }
}

void DatabaseListener::stop()
{
    m_context->stopping = true;
    close();
    for (const QPointer<ConnectionWorker>& w : std::as_const(m_workers)) {
        if (w) {
            w->wait();
        }
    }
    m_workers.clear();
}

void DatabaseListener::incomingConnection(qintptr descriptor)
{
    if (m_context->stopping || m_context->failures.rules().refuse) {
        ::close(int(descriptor));
        return;
    }
    m_workers.removeAll(nullptr);
    if (m_workers.size() >= MaxConnections) {
        ::close(int(descriptor));
        return;
    }
    auto* worker = new ConnectionWorker(descriptor, m_context, this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_workers.append(worker);
    worker->start();
}

} // namespace headoffice
