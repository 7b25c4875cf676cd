// Where the main window hands over to the subsystems that fill its record panel.
#include "app/U_Main.h"

#include "localdb/LocalDbEnvironment.h"
#include "platform/TerminationSignal.h"
#include "records/RecordsController.h"

void TfmTallyraAuthService::afterLogin()
{
    ReadLocalDBEnvironment();
    LoadFilterOptions();
    RefreshRecordList();
}

void TfmTallyraAuthService::ReadLocalDBEnvironment()
{
    LocalDbEnvironment->ReadLocalDBEnvironment();
    // The database client installs signal handlers of its own when it first
    // connects; a request to end the program must still close the window.
    platform::reclaimTerminationSignals();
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

bool TfmTallyraAuthService::RefreshRecordList()
{
    return Records->RefreshRecordList();
}

void TfmTallyraAuthService::CloseRecordList()
{
    Records->CloseRecordList();
}

bool TfmTallyraAuthService::IsRecordListOpen() const
{
    return Records->IsRecordListOpen();
}

int TfmTallyraAuthService::RecordListCount() const
{
    return Records->RecordListCount();
}

bool TfmTallyraAuthService::LoadFilterOptions()
{
    return Records->LoadFilterOptions();
}

void TfmTallyraAuthService::ClearRecordDetails(bool includeComputer)
{
    Records->ClearRecordDetails(includeComputer);
}

void TfmTallyraAuthService::OraDataSource1DataChange()
{
    Records->OraDataSource1DataChange();
}

void TfmTallyraAuthService::BtnBrandSelectClick()
{
    Records->BtnBrandSelectClick();
}

bool TfmTallyraAuthService::ConfirmStore(const QString& storeIdx, const QString& storeNm, const QString& ceoNm,
                                         const QString& bizNo)
{
    return Records->ConfirmStore(storeIdx, storeNm, ceoNm, bizNo);
}
