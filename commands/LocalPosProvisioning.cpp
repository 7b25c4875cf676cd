// Registering and releasing a store and its POS in the local POS database.
// Either both rows of a call are written or neither: the writes share one
// local transaction, committed before head office commits.
#include "commands/LocalPos.h"

#include "commands/ProvisioningStatements.h"
#include "support/SiteSettings.h"

bool TLocalPos::RegisterLocalStore(const TInstallRecord& r, TStepFailure* failure)
{
    const QString password = SiteSettings::instance().value(SiteSettings::DefaultStorePassword);
    return provision(
        QStringLiteral("로컬 등록 실패하였습니다."), QStringLiteral("Tallyra 매장정보 등록 실패하였습니다(1)."), true,
        [r, password](const auto& count, QStringList& writes) {
            qint64 stores = 0;
            qint64 poses = 0;
            if (!count(LocalSql::StoreCount(r), stores) || !count(LocalSql::PosCount(r), poses)) {
                return false;
            }
            writes << (stores != 0 ? LocalSql::StoreActivate(r) : LocalSql::StoreInsert(r, password))
                   << (poses != 0 ? LocalSql::PosActivate(r) : LocalSql::PosInsert(r));
            return true;
        },
        failure);
}

bool TLocalPos::ReleaseLocalStore(const TInstallRecord& r, TStepFailure* failure)
{
    return provision(
        QStringLiteral("로컬 해제 실패하였습니다."), QStringLiteral("Tallyra 매장정보 등록 실패하였습니다(2)."), true,
        [r](const auto& count, QStringList& writes) {
            // The store stays in use while another of its POS does.
            qint64 othersInUse = 0;
            if (!count(LocalSql::OtherPosInUse(r), othersInUse)) {
                return false;
            }
            writes << LocalSql::PosRelease(r);
            if (othersInUse == 0) {
                writes << LocalSql::StoreRelease(r);
            }
            return true;
        },
        failure);
}
