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

bool TLocalPos::provision(const QString& connectFailed, const std::function<QString(const QSqlError&)>& failedText,
                          const std::function<bool(QSqlError&, bool&)>& work)
{
    QString connectError;
    bool ok = false;
    if (!connectDatabase(connectError)) {
        message(connectFailed);
    } else {
        QSqlError error;
        bool lost = false;
        ok = work(error, lost);
        if (!ok) {
            message(lost ? connectFailed : failedText(error));
        }
    }
    disconnectDatabase();
    return ok;
}

bool TLocalPos::RegisterLocalStore(const TInstallRecord& r)
{
    return provision(
        QStringLiteral("로컬 등록 실패하였습니다."),
        [](const QSqlError& e) { return QStringLiteral("Tallyra 매장정보 등록 실패하였습니다(1).") + SqlErrorText(e); },
        [&](QSqlError& error, bool& lost) {
            qint64 stores = 0;
            qint64 poses = 0;
            if (!readCount(LocalSql::StoreCount(r), stores, error) || !readCount(LocalSql::PosCount(r), poses, error)) {
                return false;
            }
            const QString store = stores != 0
                ? LocalSql::StoreActivate(r)
                : LocalSql::StoreInsert(r, SiteSettings::instance().value(SiteSettings::DefaultStorePassword));
            return writeTogether({store, poses != 0 ? LocalSql::PosActivate(r) : LocalSql::PosInsert(r)}, error, lost);
        });
}

bool TLocalPos::ReleaseLocalStore(const TInstallRecord& r)
{
    return provision(
        QStringLiteral("로컬 해제 실패하였습니다."),
        [](const QSqlError&) { return QStringLiteral("Tallyra 매장정보 등록 실패하였습니다(2)."); },
        [&](QSqlError& error, bool& lost) {
            return writeTogether({LocalSql::StoreRelease(r), LocalSql::PosRelease(r)}, error, lost);
        });
}
