// The local database environment's handlers, published on the main window.
#include "app/U_Main.h"

#include "localdb/LocalDbEnvironment.h"
#include "platform/TerminationSignal.h"
#include "support/WaitIndicator.h"

void TfmTallyraAuthService::ReadLocalDBEnvironment()
{
    {
        const TWaitIndicator wait(QStringLiteral("로컬 데이터베이스 정보를 읽는 중입니다..."));
        LocalDbEnvironment->ReadLocalDBEnvironment();
    }
    // The database client installs signal handlers of its own when it first
    // connects; a request to end the program must still close the window.
    platform::reclaimTerminationSignals();
}

void TfmTallyraAuthService::pFIBServerProperties1Login(QStringList& params) const
{
    LocalDbEnvironment->pFIBServerProperties1Login(params);
}

void TfmTallyraAuthService::BtnAliasesSearchClick()
{
    LocalDbEnvironment->BtnAliasesSearchClick();
}

void TfmTallyraAuthService::BtnDBPathSearchClick()
{
    LocalDbEnvironment->BtnDBPathSearchClick();
}

void TfmTallyraAuthService::TestDatabaseBeforeConnect()
{
    LocalDbEnvironment->TestDatabaseBeforeConnect();
}

void TfmTallyraAuthService::BtnDataBaseSaveClick()
{
    LocalDbEnvironment->BtnDataBaseSaveClick();
}

bool TfmTallyraAuthService::SaveDBAlias(const QString& aliasFile, const QString& databasePath, QString& message)
{
    return LocalDbEnvironment->SaveDBAlias(aliasFile, databasePath, message);
}
