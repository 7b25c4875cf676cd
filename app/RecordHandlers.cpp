// The installation records' handlers, published on the main window; their
// bodies live with the records subsystem.
#include "app/U_Main.h"

#include "records/RecordsController.h"

// Every handler here forwards to the records controller and passes its result back unchanged. This
// one is also called from afterLogin once a login succeeds.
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

// includeComputer is handed on as given; the auto-close passes true when the session ends.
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

// The four store values go to the controller unchanged and in the same order.
bool TfmTallyraAuthService::ConfirmStore(const QString& storeIdx, const QString& storeNm, const QString& ceoNm,
                                         const QString& bizNo)
{
    return Records->ConfirmStore(storeIdx, storeNm, ceoNm, bizNo);
}

void TfmTallyraAuthService::OraQuery2AfterOpen()
{
    Records->OraQuery2AfterOpen();
}

void TfmTallyraAuthService::OraQuery2AfterClose()
{
    Records->OraQuery2AfterClose();
}

void TfmTallyraAuthService::OptionAuthStateChange()
{
    Records->OptionAuthStateChange();
}

void TfmTallyraAuthService::bsSkinComboBox3Change()
{
    Records->bsSkinComboBox3Change();
}

void TfmTallyraAuthService::EditStoreNameChange()
{
    Records->EditStoreNameChange();
}

void TfmTallyraAuthService::OptionStoreNameDropDown()
{
    Records->OptionStoreNameDropDown();
}

void TfmTallyraAuthService::OptionStoreNameCloseUp()
{
    Records->OptionStoreNameCloseUp();
}

void TfmTallyraAuthService::EditBrandNameChange()
{
    Records->EditBrandNameChange();
}

void TfmTallyraAuthService::bsSkinButton1Click()
{
    Records->bsSkinButton1Click();
}

// Key handlers take the key code as an int, as EditIDKeyPress does, and leave its meaning to the
// controller.
void TfmTallyraAuthService::EditStoreNameKeyPress(int key)
{
    Records->EditStoreNameKeyPress(key);
}

void TfmTallyraAuthService::EditBrandNameKeyPress(int key)
{
    Records->EditBrandNameKeyPress(key);
}
