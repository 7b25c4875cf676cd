#include "headoffice/server/DatabaseListener.h"

#include "headoffice/server/ConnectionWorker.h"

#include <QDeadlineTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace headoffice {

namespace {

QHostAddress peerOf(qintptr descriptor)
{
    sockaddr_storage address = {};
    socklen_t size = sizeof(address);
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return {};
    }
    return QHostAddress(reinterpret_cast<const sockaddr*>(&address));
}

// Each connection is a thread: more than this at once is a runaway client.
constexpr int MaxConnections = 64;
// Connections of one address that have not logged in yet. A login takes a
// moment, so a few are plenty; beyond them the oldest gives way, and idle
// sockets can never keep a client out.
constexpr int MaxWaitingPerAddress = 8;
// How long stop() waits for the connection threads to end.
constexpr int StopWaitMs = 3000;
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
            w->end();
        }
    }
    const QDeadlineTimer deadline(StopWaitMs);
    for (const QPointer<ConnectionWorker>& w : std::as_const(m_workers)) {
        if (w) {
            w->wait(deadline);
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
    const QHostAddress peer = peerOf(descriptor);
    // The oldest connection of this address still waiting to log in gives way
    // when too many wait; then the oldest waiting of any address when the
    // server is full. Logged-in connections are never pushed out.
    QList<ConnectionWorker*> waiting;
    QList<ConnectionWorker*> waitingHere;
    int live = 0;
    for (const QPointer<ConnectionWorker>& w : std::as_const(m_workers)) {
        if (!w || w->isFinished() || w->isEnding()) {
            continue;
        }
        ++live;
        if (!w->loggedIn()) {
            waiting << w;
            if (w->peer() == peer) {
                waitingHere << w;
            }
        }
    }
    if (waitingHere.size() >= MaxWaitingPerAddress) {
        waitingHere.first()->end();
        --live;
    } else if (live >= MaxConnections) {
        if (waiting.isEmpty()) {
            ::close(int(descriptor));
            return;
        }
        waiting.first()->end();
        --live;
    }
    auto* worker = new ConnectionWorker(descriptor, peer, m_context, this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_workers.append(worker);
    worker->start();
}

} // namespace headoffice
