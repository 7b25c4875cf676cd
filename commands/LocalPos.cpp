#include "commands/LocalPos.h"

#include "platform/TerminationSignal.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
QObject* namedPart(const char* name, QObject* parent)
{
    auto* part = new QObject(parent);
    part->setObjectName(QLatin1String(name));
    return part;
}
} // namespace

TLocalPos::TLocalPos(MessageBox showMessageBox, QObject* parent)
    : QObject(parent)
    , m_showMessageBox(std::move(showMessageBox))
    , m_connectionName(QStringLiteral("IBDatabase1-%1").arg(quintptr(this), 0, 16))
{
    setObjectName(QStringLiteral("LocalPos"));
    IBDatabase1 = namedPart("IBDatabase1", this);
    IBTransaction1 = namedPart("IBTransaction1", this);
    IBQuery1 = namedPart("IBQuery1", this);
    IBSQL1 = namedPart("IBSQL1", this);
}

TLocalPos::~TLocalPos()
{
    disconnectDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

int TLocalPos::message(const QString& text)
{
    return m_showMessageBox ? m_showMessageBox(text, 1) : 1;
}

QSqlDatabase TLocalPos::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool TLocalPos::connectDatabase(QString& error)
{
    if (!QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
    }
    QSqlDatabase db = database();
    if (db.isOpen()) {
        db.close();
    }
    db.setHostName(QString());
    db.setDatabaseName(DatabaseName());
    db.setUserName(QStringLiteral("sysdba"));
    db.setPassword(SiteSettings::instance().value(SiteSettings::LocalDBAdminPassword));
    const bool open = db.open();
    // The database client installs signal handlers of its own when it first
    // connects; a request to end the program must still close the window.
    platform::reclaimTerminationSignals();
    if (!open) {
        error = SqlErrorText(db.lastError());
        return false;
    }
    return true;
}

void TLocalPos::disconnectDatabase()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = database();
        if (db.isOpen()) {
            db.close();
        }
    }
}

bool TLocalPos::readCount(const QString& sql, qint64& count, QSqlError& error)
{
    count = 0;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        error = q.lastError();
        return false;
    }
    if (q.next()) {
        count = q.value(0).toLongLong();
    }
    return true;
}

bool TLocalPos::execWrite(const QString& sql, QSqlError& error)
{
    QSqlQuery q(database());
    if (!q.exec(sql)) {
        error = q.lastError();
        return false;
    }
    return true;
}
