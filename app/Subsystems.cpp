// Where the main window hands over to the subsystems that fill its record panel.
#include "app/U_Main.h"

#include "localdb/LocalDbEnvironment.h"

void TfmTallyraAuthService::afterLogin()
{
    ReadLocalDBEnvironment();
}

void TfmTallyraAuthService::ReadLocalDBEnvironment()
{
    LocalDbEnvironment->ReadLocalDBEnvironment();
}

void TfmTallyraAuthService::BtnAliasesSearchClick()
{
    LocalDbEnvironment->BtnAliasesSearchClick();
}

void TfmTallyraAuthService::BtnDBPathSearchClick()
{
    LocalDbEnvironment->BtnDBPathSearchClick();
}

void TfmTallyraAuthService::BtnDataBaseSaveClick()
{
    LocalDbEnvironment->BtnDataBaseSaveClick();
}

void TfmTallyraAuthService::ClearRecordDetails(bool includeComputer)
{
    Q_UNUSED(includeComputer);
}
