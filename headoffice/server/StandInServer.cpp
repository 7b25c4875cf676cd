/*
 * Builds and owns the server's parts in a fixed order: shared context and failure plan, database
 * listener, optional control channel, optional web servers, then the config document, which needs
 * the bound ports. StandInServer's parts live in its thread; connection threads reach the listener
 * only through a queued call. StandInThread runs one server on its own QThread and reaches it only
 * by blocking queued calls, so its start, failure changes and deletion all happen in that thread.
 */
#include "headoffice/server/StandInServer.h"

#include "headoffice/server/ControlChannel.h"
#include "headoffice/server/DatabaseListener.h"
#include "headoffice/server/ServerConfigDocument.h"
#include "headoffice/server/ServerContext.h"
#include "headoffice/server/WebRootServer.h"

#include <QSemaphore>

namespace headoffice {

StandInServer::StandInServer(QObject* parent)
    : QObject(parent)
{
}

StandInServer::~StandInServer()
{
    stop();
}

bool StandInServer::start(const StandInOptions& o, QString* error)
{
    QString dummy;
    if (!error) {
        error = &dummy;
    }
    // Checked before anything is created, so a rejected address leaves no parts behind.
    if (!o.address.isLoopback()) {
        *error = QStringLiteral("the stand-in listens on loopback addresses only");
        return false;
    }
    m_context = std::make_shared<ServerContext>();
    m_context->store = o.store;
    m_context->sid = o.sid;
    m_context->account = o.account;
    m_context->password = o.password;
    m_context->loginTimeoutMs = o.loginTimeoutMs;
    m_context->limits = o.limits;
    // Applying the start tokens before the listener exists lets its start() honour a refuse token
    // from the first moment.
    if (!m_context->failures.apply(o.failures, error)) {
        return false;
    }

    m_listener = new DatabaseListener(m_context, this);
    // A control request arrives on a connection thread; the listener must follow
    // the new rules before the request is answered, or a client that asked for
    // refusal could still get in.
    DatabaseListener* listener = m_listener;
    m_context->failuresChanged = [listener] {
        // Shared so the queued call still owns the semaphore if the waiter gave up after its two
        // seconds; after that wait the request is answered regardless.
        auto done = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            listener, [listener, done] { listener->followFailurePlan(); done->release(); }, Qt::QueuedConnection);
        done->tryAcquire(1, 2000);
    };
    // Parts made before a failure stay as children of this object; stop(), also run by the
    // destructor, closes them.
    if (!m_listener->start(o.address, o.port, error)) {
        return false;
    }
    if (!o.controlSocket.isEmpty()) {
        m_control = new ControlChannel(
            m_context, [this](const QStringList& tokens, QString* why) { return applyFailures(tokens, why); }, this);
        if (!m_control->start(o.controlSocket, error)) {
            return false;
        }
    }

    if (!o.webRoot.isEmpty()) {
        m_web = new WebRootServer(o.webRoot, this);
        if (!m_web->start(o.address, o.webPort, error)) {
            return false;
        }
        // The update port serves the same web root and exists only when a web root does.
        if (o.updatePort != 0) {
            m_update = new WebRootServer(o.webRoot, this);
            if (!m_update->start(o.address, o.updatePort, error)) {
                return false;
            }
        }
        ServerConfigDocument doc;
        doc.address = o.address.toString();
        // Bound ports, not requested ones, so a requested 0 is written as the port actually
        // chosen.
        doc.databasePort = m_listener->boundPort();
        doc.sid = o.sid;
        doc.webPort = m_web->serverPort();
        if (!doc.writeTo(o.webRoot, error)) {
            return false;
        }
    }
    return true;
}

void StandInServer::stop()
{
    // Each part is checked because start() may have failed before creating it.
    if (m_listener) {
        m_listener->stop();
    }
    if (m_web) {
        m_web->close();
    }
    if (m_update) {
        m_update->close();
    }
    if (m_control) {
        m_control->close();
    }
}

quint16 StandInServer::databasePort() const
{
    return m_listener ? m_listener->boundPort() : 0;
}

quint16 StandInServer::webPort() const
{
    return m_web ? m_web->serverPort() : 0;
}

bool StandInServer::applyFailures(const QStringList& tokens, QString* error)
{
    if (!m_context || !m_context->failures.apply(tokens, error)) {
        return false;
    }
    // Runs in the server's thread, so the listener is called directly rather than through
    // failuresChanged.
    m_listener->followFailurePlan();
    return true;
}

StandInThread::~StandInThread()
{
    stop();
}

bool StandInThread::start(const StandInOptions& options, QString* error)
{
    // The thread runs before the blocking call so an event loop is there to run the lambda; the
    // call waits, so locals captured by reference outlive it.
    m_thread.start();
    m_server = new StandInServer;
    m_server->moveToThread(&m_thread);
    bool ok = false;
    QString message;
    QMetaObject::invokeMethod(
        m_server,
        [&] {
            ok = m_server->start(options, &message);
            m_dbPort = m_server->databasePort();
            m_webPort = m_server->webPort();
        },
        Qt::BlockingQueuedConnection);
    if (!ok) {
        if (error) {
            *error = message;
        }
        // Deletes the half-started server in its thread and ends the thread.
        stop();
    }
    return ok;
}

void StandInThread::stop()
{
    if (m_server) {
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_server = nullptr;
    }
    m_thread.quit();
    m_thread.wait();
}

bool StandInThread::applyFailures(const QStringList& tokens, QString* error)
{
    bool ok = false;
    QString message;
    // Without a server the result is false with an empty message.
    if (m_server) {
        QMetaObject::invokeMethod(
            m_server, [&] { ok = m_server->applyFailures(tokens, &message); }, Qt::BlockingQueuedConnection);
    }
    if (!ok && error) {
        *error = message;
    }
    return ok;
}

} // namespace headoffice
