#include "support/OraSession.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringList>

TOraSession::TOraSession(const QString& connectionName, QObject* parent)
    : QObject(parent)
    , m_connectionName(connectionName)
{
}

TOraSession::~TOraSession()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QSqlDatabase TOraSession::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool TOraSession::applyServer(QSqlDatabase& db) const
{
    // "address:port:SID"; the address may not hold a colon of its own.
    const QStringList parts = m_server.split(QLatin1Char(':'));
    if (parts.size() != 3) {
        return false;
    }
    bool ok = false;
    const int port = parts[1].trimmed().toInt(&ok);
    if (!ok) {
        return false;
    }
    const QString host = parts[0].trimmed();
    const QString sid = parts[2].trimmed();
    if (m_driver == QLatin1String("QOCI")) {
        // Direct mode: a full connect descriptor, so no tnsnames.ora is needed.
        db.setDatabaseName(QStringLiteral("(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=%1)(PORT=%2))"
                                          "(CONNECT_DATA=(SID=%3)))")
                               .arg(host)
                               .arg(port)
                               .arg(sid));
    } else {
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(sid);
        db.setConnectOptions(QStringLiteral("TALLYRA_TIMEOUT_MS=%1").arg(m_timeoutMs));
    }
    return true;
}

bool TOraSession::Connect()
{
    Disconnect();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, m_connectionName);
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
    if (!db.open()) {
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
    const bool wasOpen = m_open;
    m_open = false;
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    if (wasOpen) {
        emit AfterDisconnect();
    }
}

bool TOraSession::Connected() const
{
    return m_open && database().isOpen();
}

bool TOraSession::isFatal(const QSqlError& error) const
{
    bool ok = false;
    const int code = error.nativeErrorCode().trimmed().toInt(&ok);
    if (!ok) {
        return false;
    }
    if (m_driver == QLatin1String("QOCI")) {
        static const QList<int> lost = {3113, 3114, 3135, 12571, 28, 1012};
        return lost.contains(code);
    }
    return code == 1;
}

void TOraSession::reportError(const QSqlError& error)
{
    m_lastError = error;
    emit Error(error);
}

bool TOraSession::exec(QSqlQuery& query)
{
    if (query.exec()) {
        return true;
    }
    reportError(query.lastError());
    return false;
}

bool TOraSession::exec(QSqlQuery& query, const QString& sql)
{
    if (query.exec(sql)) {
        return true;
    }
    reportError(query.lastError());
    return false;
}

bool TOraSession::StartTransaction()
{
    QSqlDatabase db = database();
    if (db.transaction()) {
        return true;
    }
    reportError(db.lastError());
    return false;
}

bool TOraSession::Commit()
{
    QSqlDatabase db = database();
    if (db.commit()) {
        return true;
    }
    reportError(db.lastError());
    return false;
}

void TOraSession::Rollback()
{
    QSqlDatabase db = database();
    db.rollback();
}
