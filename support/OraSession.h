#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>
#include <memory>

class QSqlQuery;
class TSessionThread;

// The text of a database error as the installer sees it: the database's own
// text when there is one, the driver's otherwise.
inline QString SqlErrorText(const QSqlError& e)
{
    const QString db = e.databaseText().trimmed();
    return db.isEmpty() ? e.text().trimmed() : db;
}

// The head-office session component: one Qt SQL connection, opened by address,
// port and SID, with a connection time-out that also bounds every later wait
// for the server. Every head-office statement of the console runs through
// exec(), so the session sees each error (Error is emitted) before the
// operation that caused it does.
//
// The driver is chosen by name: the head-office stand-in's driver in demos and
// tests, "QOCI" at a real head office.
//
// When the session keeps handling events (the window's), everything that
// talks to head office (opening, closing, exec, the transaction calls) runs on
// a thread the session owns; the connection is created there too, since a Qt
// SQL connection belongs to the thread that made it. Without (the command
// line), calls run on the caller's thread, which has nothing else to do. Callers still build their queries on their own thread from
// database(), prepare and bind them there, and read the rows afterwards; the
// signals are emitted on the caller's thread.
class TOraSession : public QObject
{
    Q_OBJECT

public:
    explicit TOraSession(const QString& connectionName, QObject* parent = nullptr);
    ~TOraSession() override;

    void setDriverName(const QString& driver) { m_driver = driver; }
    QString driverName() const { return m_driver; }
    // "address:port:SID"
    void setServer(const QString& server) { m_server = server; }
    QString server() const { return m_server; }
    void setUsername(const QString& user) { m_user = user; }
    void setPassword(const QString& password) { m_password = password; }
    void setConnectionTimeout(int ms) { m_timeoutMs = ms; }
    int connectionTimeout() const { return m_timeoutMs; }

    // Opens the session; on failure returns false and lastError() tells why.
    bool Connect();
    // Closes the session; never fails. Emits AfterDisconnect when it was open.
    void Disconnect();
    bool Connected() const;

    // The session's connection (the same handle on every thread).
    QSqlDatabase database() const { return m_db; }
    QSqlError lastError() const { return m_lastError; }

    // Prepared or plain execution through the session. On error, Error is
    // emitted first, then false is returned with the query's error in place.
    bool exec(QSqlQuery& query);
    bool exec(QSqlQuery& query, const QString& sql);

    // Explicit transaction (the console's ServerTransaction).
    bool StartTransaction();
    bool Commit();
    void Rollback(); // errors of a rollback are ignored

    // Reports a statement error to the session as if exec had seen it.
    void reportError(const QSqlError& error);

    // --- waiting for head office ---
    // While a call runs on the session's thread, the calling thread handles
    // its events, so the window keeps painting and can be closed meanwhile,
    // whichever driver is loaded. Off, the caller simply waits. Set before
    // Connect.
    void setKeepsHandlingEvents(bool on) { m_handleEvents = on; }
    // Whether a call waits for head office now (seen by events handled during
    // the wait). Another call started meanwhile fails at once (not fatal).
    bool waiting() const { return m_waitDepth > 0; }
    // Ends the call that waits now; it fails as a lost connection (a connect:
    // as cancelled). Disconnect() during a wait does this and closes the
    // session once the call has returned. Drivers without a cancel (Qt's
    // Oracle driver) return on their own within the bound; false then.
    bool cancelWait();
    // Whether the last call ended because head office did not answer within
    // the time-out (it waited the whole bound).
    bool lastCallReachedBound() const { return m_lastWaitMs >= m_timeoutMs - m_timeoutMs / 20; }

    // Whether the error means the connection is gone: Oracle's lost-connection
    // codes (ORA-03113, 03114, 03135, 12571, 00028, 01012), which Qt's Oracle
    // driver passes through and the stand-in's driver reports alike. Any
    // other code (ORA-00001, a unique key, among them) leaves the session open.
    bool isFatal(const QSqlError& error) const;

    // "address:port:SID" split and checked; false for anything else.
    static bool splitServer(const QString& server, QString& host, int& port, QString& sid);
    // The connect descriptor for Qt's Oracle driver, with the connection bound.
    static QString oracleDescriptor(const QString& host, int port, const QString& sid, int timeoutMs);

signals:
    void AfterConnect();
    void AfterDisconnect();
    void Error(const QSqlError& error);
    // A call starts and ends waiting for head office.
    void WaitStarted();
    void WaitEnded();

private:
    class Wait;
    bool applyServer(QSqlDatabase& db) const;
    // Runs one call that waits for head office on the session's thread
    // (opening: the connection is not open yet).
    bool call(const std::function<bool()>& work, bool opening = false);
    // Closes and forgets the connection; on the session's thread.
    void releaseConnection();
    // Runs work on the session's thread when there is one, here otherwise.
    void onSessionThread(const std::function<void()>& work, bool handleEvents);
    // False (with the error reported) when another call waits already.
    bool mayCall();

    QString m_connectionName;
    QString m_driver;
    QString m_server;
    QString m_user;
    QString m_password;
    int m_timeoutMs = 30000;
    QSqlError m_lastError;
    QSqlDatabase m_db;
    std::unique_ptr<TSessionThread> m_thread; // made by the first Connect that keeps handling events
    bool m_open = false;
    bool m_handleEvents = false;
    int m_waitDepth = 0;
    qint64 m_lastWaitMs = 0;
    bool m_closeAfterWait = false;
};
