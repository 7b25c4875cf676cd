/*
 * Wraps one named Qt SQL connection to the local POS Firebird database for a single check or
 * repair. An instance either owns its connection, registered under a name made unique by its own
 * address and removed on destruction, or borrows a connection already registered under a given
 * name and leaves it in place. open must succeed before readDivision, readRows or writeTogether,
 * because they fetch the connection by name without opening it. Each method reports failure
 * through a false return and the driver's error text.
 */
#include "check/LocalPosDatabase.h"

#include "check/CheckStatements.h"
#include "commands/LocalPos.h"
#include "commands/ProvisioningStatements.h"
#include "platform/TerminationSignal.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

std::optional<TRowFlags> TLocalRows::store(const QString& storeCd) const
{
    const auto it = stores.constFind(storeCd);
    return it == stores.cend() ? std::nullopt : std::optional<TRowFlags>(*it);
}

std::optional<TRowFlags> TLocalRows::pos(const QString& storeCd, const QString& posNo) const
{
    const auto it = poses.constFind(qMakePair(storeCd, posNo));
    return it == poses.cend() ? std::nullopt : std::optional<TRowFlags>(*it);
}

// The connection name embeds this object's address in hex, so two live instances never share a
// connection, and m_owned keeps its default of true.
TLocalPosDatabase::TLocalPosDatabase()
    : m_name(QStringLiteral("InstallCheck-%1").arg(quintptr(this), 0, 16))
{
}

TLocalPosDatabase::TLocalPosDatabase(const QString& connectionName)
    : m_name(connectionName)
    , m_owned(false)
{
}

TLocalPosDatabase::~TLocalPosDatabase()
{
    if (m_owned) {
        close();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool TLocalPosDatabase::open(QString& error)
{
    // The driver is added only when the name is new, so a borrowed or reopened connection is
    // reused rather than replaced.
    if (!QSqlDatabase::contains(m_name)) {
        QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
    }
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isValid()) {
        error = QStringLiteral("Firebird 데이터베이스 드라이버(QIBASE)가 없습니다.");
        return false;
    }
    db.setDatabaseName(TLocalPos::DatabaseName());
    db.setUserName(QStringLiteral("sysdba"));
    db.setPassword(SiteSettings::instance().value(SiteSettings::LocalDBAdminPassword));
    const bool ok = db.open();
    // Clears the password from the connection settings once the attempt is over, whether it
    // succeeded or not.
    db.setPassword(QString());
    // The database client takes the termination signals when it first connects.
    platform::reclaimTerminationSignals();
    if (!ok) {
        error = SqlErrorText(db.lastError());
    }
    return ok;
}

void TLocalPosDatabase::close()
{
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
}

bool TLocalPosDatabase::readDivision(bool& found, QString& division, QString& error)
{
    found = false;
    division.clear();
    // Only the first column of the first row is read. Extra rows are ignored, and an empty result
    // leaves found false but still returns true.
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.setForwardOnly(true);
    if (!q.exec(LocalSql::Division())) {
        error = SqlErrorText(q.lastError());
        return false;
    }
    if (q.next()) {
        found = true;
        division = q.value(0).toString();
    }
    return true;
}

bool TLocalPosDatabase::readRows(TLocalRows& rows, QString& error)
{
    const QSqlDatabase db = QSqlDatabase::database(m_name, false);
    // Reads the two flag columns starting at `first`: columns 1-2 of the store query and 2-3 of
    // the POS query.
    const auto flags = [](const QSqlQuery& q, int first) {
        return TRowFlags{q.value(first).toString().trimmed(), q.value(first + 1).toString().trimmed()};
    };
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(CheckSql::LocalStores())) {
        error = SqlErrorText(q.lastError());
        return false;
    }
    while (q.next()) {
        // Codes and flags are trimmed before use, and a repeated key replaces the earlier row.
        // rows is not cleared, so stores stay filled if the POS query then fails.
        rows.stores.insert(q.value(0).toString().trimmed(), flags(q, 1));
    }
    if (!q.exec(CheckSql::LocalPoses())) {
        error = SqlErrorText(q.lastError());
        return false;
    }
    while (q.next()) {
        rows.poses.insert({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()}, flags(q, 2));
    }
    return true;
}

bool TLocalPosDatabase::writeTogether(const QStringList& statements, QString& error)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.transaction()) {
        error = SqlErrorText(db.lastError());
        return false;
    }
    {
        // The query lives in its own scope, so it is destroyed before commit.
        QSqlQuery q(db);
        for (const QString& sql : statements) {
            if (!q.exec(sql)) {
                error = SqlErrorText(q.lastError());
                // Stops at the first failing statement and finishes the query before rolling back,
                // so the statements that already ran are undone with it.
                q.finish();
                db.rollback();
                return false;
            }
        }
    }
    // An empty list still opens and commits an empty transaction and returns true.
    if (!db.commit()) {
        error = SqlErrorText(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}
