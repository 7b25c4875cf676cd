#include "support/OraSession.h"

#include "support/SessionThread.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>

// One call waiting for head office: announced, timed, and the session closed
// afterwards when a Disconnect came meanwhile.
class TOraSession::Wait
{
public:
    explicit Wait(TOraSession* session)
        : m_session(session)
    {
        ++m_session->m_waitDepth;
        m_elapsed.start();
        emit m_session->WaitStarted();
    }
    ~Wait()
    {
        m_session->m_lastWaitMs = m_elapsed.elapsed();
        if (--m_session->m_waitDepth == 0) {
            emit m_session->WaitEnded();
            if (m_session->m_closeAfterWait) {
                m_session->m_closeAfterWait = false;
                m_session->Disconnect();
            }
        }
    }
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

private:
    TOraSession* m_session;
    QElapsedTimer m_elapsed;
};

TOraSession::TOraSession(const QString& connectionName, QObject* parent)
    : QObject(parent)
    , m_connectionName(connectionName)
{
}

TOraSession::~TOraSession()
{
    // The driver goes on the thread it belongs to; the thread itself is joined
    // afterwards (m_thread), once any call still there has returned.
    onSessionThread([this] { releaseConnection(); }, false);
}

void TOraSession::releaseConnection()
{
    m_db.close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool TOraSession::splitServer(const QString& server, QString& host, int& port, QString& sid)
{
    // "address:port:SID"; the address may not hold a colon of its own. Address
    // and SID come from a downloaded document and end up inside a connect
    // descriptor, so only the characters of host names and SIDs are taken.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    const QStringList parts = server.split(QLatin1Char(':'));
    if (parts.size() != 3) {
        return false;
    }
    bool ok = false;
    port = parts[1].trimmed().toInt(&ok);
    host = parts[0].trimmed();
    sid = parts[2].trimmed();
    return ok && port > 0 && port < 65536 && plain.match(host).hasMatch() && plain.match(sid).hasMatch();
}

QString TOraSession::oracleDescriptor(const QString& host, int port, const QString& sid, int timeoutMs)
{
    // Direct mode: a full connect descriptor, so no tnsnames.ora is needed. The
    // time-outs bound the connection attempt; the bound on later waits is the
    // client's SQLNET.RECV_TIMEOUT (see README).
    const int seconds = qMax(1, (timeoutMs + 999) / 1000);
    return QStringLiteral("(DESCRIPTION=(CONNECT_TIMEOUT=%4)(TRANSPORT_CONNECT_TIMEOUT=%4)"
                          "(ADDRESS=(PROTOCOL=TCP)(HOST=%1)(PORT=%2))(CONNECT_DATA=(SID=%3)))")
        .arg(host)
        .arg(port)
        .arg(sid)
        .arg(seconds);
}

bool TOraSession::applyServer(QSqlDatabase& db) const
{
    QString host, sid;
    int port = 0;
    if (!splitServer(m_server, host, port, sid)) {
        return false;
    }
    if (m_driver == QLatin1String("QOCI")) {
        db.setDatabaseName(oracleDescriptor(host, port, sid, m_timeoutMs));
    } else {
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(sid);
        db.setConnectOptions(QStringLiteral("TALLYRA_TIMEOUT_MS=%1").arg(m_timeoutMs)
                             + (m_handleEvents ? QStringLiteral(";TALLYRA_WAIT=EVENTS") : QString()));
    }
    return true;
}

bool TOraSession::Connect()
{
    if (waiting()) {
        m_lastError = QSqlError(QStringLiteral("another call waits for head office"), QString(),
                                QSqlError::ConnectionError);
        return false;
    }
    Disconnect();
    if (m_handleEvents && !m_thread) {
        m_thread = std::make_unique<TSessionThread>();
    }
    // Created on the session's thread, which then owns the driver (and its
    // socket); quick, so nothing else is handled meanwhile.
    onSessionThread(
        [this] {
            releaseConnection();
            m_db = QSqlDatabase::addDatabase(m_driver, m_connectionName);
        },
        false);
    QSqlDatabase db = m_db;
    if (!db.isValid()) {
        m_lastError = QSqlError(QStringLiteral("head-office driver %1 is not available").arg(m_driver), QString(),
                                QSqlError::ConnectionError);
        return false;
    }
    if (!applyServer(db)) {
        m_lastError = QSqlError(QStringLiteral("server must be address:port:SID"), QString(),
                                QSqlError::ConnectionError);
        return false;
    }
    db.setUserName(m_user);
    db.setPassword(m_password);
    if (!call([&db] { return db.open(); }, true)) {
        m_lastError = db.lastError();
        return false;
    }
    m_open = true;
    m_lastError = QSqlError();
    emit AfterConnect();
    return true;
}

void TOraSession::Disconnect()
{
    if (waiting()) {
        // The call on the stack still uses the connection: end its wait, and
        // close once it has returned.
        m_closeAfterWait = true;
        cancelWait();
        return;
    }
    const bool wasOpen = m_open;
    m_open = false;
    if (m_db.isValid()) {
        // A goodbye, not a wait: the stand-in does not wait for an answer,
        // and Qt's Oracle driver ends a broken session at once.
        onSessionThread([this] { m_db.close(); }, false);
    }
    if (wasOpen) {
        emit AfterDisconnect();
    }
}

bool TOraSession::Connected() const
{
    return m_open && m_db.isOpen();
}

bool TOraSession::isFatal(const QSqlError& error) const
{
    bool ok = false;
    const int code = error.nativeErrorCode().trimmed().toInt(&ok);
    if (!ok) {
        return false;
    }
    static const QList<int> lost = {3113, 3114, 3135, 12571, 28, 1012};
    return lost.contains(code);
}

bool TOraSession::cancelWait()
{
    if (!waiting()) {
        return false;
    }
    QSqlDriver* driver = m_db.driver();
    if (!driver || !driver->hasFeature(QSqlDriver::CancelQuery)) {
        return false;
    }
    if (!m_thread) {
        return driver->cancelQuery(); // from an event handled during the wait
    }
    // The wait to end runs on the session's thread, which handles its events
    // meanwhile (the stand-in's driver, TALLYRA_WAIT=EVENTS): the cancel is
    // one of them. Dropped if the driver is gone by then.
    QMetaObject::invokeMethod(
        driver, [driver] { driver->cancelQuery(); }, Qt::QueuedConnection);
    return true;
}

bool TOraSession::mayCall()
{
    if (!waiting()) {
        return true;
    }
    // Not the connection's fault: no code, so not fatal.
    reportError(QSqlError(QStringLiteral("another call waits for head office"), QString(),
                          QSqlError::ConnectionError));
    return false;
}

void TOraSession::reportError(const QSqlError& error)
{
    m_lastError = error;
    emit Error(error);
}

bool TOraSession::exec(QSqlQuery& query)
{
    if (!mayCall()) {
        return false;
    }
    if (call([&query] { return query.exec(); })) {
        return true;
    }
    reportError(query.lastError());
    return false;
}

bool TOraSession::exec(QSqlQuery& query, const QString& sql)
{
    if (!mayCall()) {
        return false;
    }
    if (call([&query, &sql] { return query.exec(sql); })) {
        return true;
    }
    reportError(query.lastError());
    return false;
}

bool TOraSession::StartTransaction()
{
    if (!mayCall()) {
        return false;
    }
    if (call([this] { return m_db.transaction(); })) {
        return true;
    }
    reportError(m_db.lastError());
    return false;
}

bool TOraSession::Commit()
{
    if (!mayCall()) {
        return false;
    }
    if (call([this] { return m_db.commit(); })) {
        return true;
    }
    reportError(m_db.lastError());
    return false;
}

void TOraSession::Rollback()
{
    if (waiting()) {
        return; // errors of a rollback are ignored; this one cannot run now
    }
    call([this] { return m_db.rollback(); });
}

bool TOraSession::call(const std::function<bool()>& work, bool opening)
{
    bool done = false;
    const Wait wait(this);
    if (!opening && !m_db.isOpen()) {
        // The driver fails it at once without a word to head office: nothing
        // to wait for, and no events are handled meanwhile (the handler that
        // met the loss unwinds before anything it posted runs).
        return work();
    }
    // When the program quits during the wait, the window thread stops handling
    // events: the call is cancelled where the driver can, and waited for.
    onSessionThread([&done, &work] { done = work(); }, m_handleEvents);
    return done;
}

void TOraSession::onSessionThread(const std::function<void()>& work, bool handleEvents)
{
    if (!m_thread) {
        work(); // a caller with no events to handle waits right where it is
        return;
    }
    m_thread->run(work, handleEvents, [this] { cancelWait(); });
}
