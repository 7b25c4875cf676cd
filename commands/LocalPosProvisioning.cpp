// Registering and releasing a store and its POS in the local POS database.
// Either both rows of a call are written or neither: the writes share one
// local transaction, committed before head office commits.
#include "commands/LocalPos.h"

#include "commands/ProvisioningStatements.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"

#include <QSqlError>

bool TLocalPos::writeTogether(const QStringList& writes, QSqlError& error, bool& lost)
{
    lost = false;
    QSqlDatabase db = database();
    if (!db.transaction()) {
        error = db.lastError();
        return false;
    }
    bool ok = true;
    for (const QString& sql : writes) {
        if (!execWrite(sql, error)) {
            ok = false;
            break;
        }
    }
    if (ok && !db.commit()) {
        error = db.lastError();
        ok = false;
    }
    // A rollback that fails too means the connection itself is gone.
    if (!ok && !db.rollback()) {
        lost = true;
    }
    return ok;
}

bool TLocalPos::RegisterLocalStore(const TInstallRecord& r)
{
    const QString connectFailed = QStringLiteral("로컬 등록 실패하였습니다.");
    QString connectError;
    if (!connectDatabase(connectError)) {
        message(connectFailed);
        disconnectDatabase();
        return false;
    }
    QSqlError error;
    bool lost = false;
    qint64 stores = 0;
    qint64 poses = 0;
    bool ok = readCount(LocalSql::StoreCount(r), stores, error) && readCount(LocalSql::PosCount(r), poses, error);
    if (ok) {
        const QString store = stores != 0
            ? LocalSql::StoreActivate(r)
            : LocalSql::StoreInsert(r, SiteSettings::instance().value(SiteSettings::DefaultStorePassword));
        ok = writeTogether({store, poses != 0 ? LocalSql::PosActivate(r) : LocalSql::PosInsert(r)}, error, lost);
    }
    if (!ok) {
        message(lost ? connectFailed : QStringLiteral("Tallyra 매장정보 등록 실패하였습니다(1).") + SqlErrorText(error));
    }
    disconnectDatabase();
    return ok;
}

bool TLocalPos::ReleaseLocalStore(const TInstallRecord& r)
{
    const QString connectFailed = QStringLiteral("로컬 해제 실패하였습니다.");
    QString connectError;
    if (!connectDatabase(connectError)) {
        message(connectFailed);
        disconnectDatabase();
        return false;
    }
    QSqlError error;
    bool lost = false;
    const bool ok = writeTogether({LocalSql::StoreRelease(r), LocalSql::PosRelease(r)}, error, lost);
    if (!ok) {
        message(lost ? connectFailed : QStringLiteral("Tallyra 매장정보 등록 실패하였습니다(2)."));
    }
    disconnectDatabase();
    return ok;
}
