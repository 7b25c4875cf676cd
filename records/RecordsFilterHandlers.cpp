// The filter handlers of the record panel: each change the installer makes runs
// the record list again, the store-name field offers suggestions, and the brand
// field filters by a picked brand's index until its text is edited.
#include "records/OptionControls.h"
#include "records/OraQuery.h"
#include "records/RecordFilterBar.h"
#include "records/RecordStatement.h"
#include "records/RecordsController.h"
#include "records/U_AuthInfoCheck.h"
#include "records/U_BrandSelect.h"
#include "support/OraSession.h"
#include "support/WaitIndicator.h"

void TRecordsController::OptionAuthStateChange()
{
    if (filterEvents()) {
        RefreshRecordList();
    }
}

void TRecordsController::bsSkinComboBox3Change()
{
    if (filterEvents()) {
        RefreshRecordList();
    }
}

void TRecordsController::EditStoreNameChange()
{
    // Typing alone never runs the list.
}

void TRecordsController::EditStoreNameKeyPress(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        return;
    }
    if (RecordStatement::TrimText(EditStoreName->text()).isEmpty()) {
        RefreshRecordList();
        return;
    }
    // The list opens only while it holds an item: the typed text goes in first,
    // and opening replaces it with the suggestions.
    OptionStoreName->clear();
    OptionStoreName->addItem(EditStoreName->text());
    OptionStoreName->showPopup();
}

void TRecordsController::loadStoreSuggestions()
{
    OraQuery1->Close();
    OraQuery1->setSQL(RecordStatement::StoreNameSuggestions(Filters->filters(vendorIdx(), computerName())));
    TWaitIndicator wait(QStringLiteral("매장 목록을 불러오는 중입니다..."));
    OraQuery1->Open();
    const int field = OraQuery1->fieldIndex(QStringLiteral("STORE_NM"));
    for (int r = 0; r < OraQuery1->RecordCount(); ++r) {
        OptionStoreName->addItem(OraValueText(OraQuery1->value(r, field)));
    }
    OraQuery1->Close();
    // Adding to an empty list chooses its first item; only a single suggestion
    // is chosen by itself.
    OptionStoreName->setCurrentIndex(OptionStoreName->count() == 1 ? 0 : -1);
}

void TRecordsController::OptionStoreNameDropDown()
{
    EditStoreName->hide();
    OptionStoreName->clear();
    if (!(m_ctx.session && m_ctx.session->Connected())) {
        return;
    }
    try {
        loadStoreSuggestions();
    } catch (const std::exception& e) {
        OraQuery1->Close();
        reportError(e);
    }
}

void TRecordsController::OptionStoreNameCloseUp()
{
    EditStoreName->show();
    const int chosen = OptionStoreName->currentIndex();
    if (chosen < 0) {
        return;
    }
    setFilterEvents(false);
    EditStoreName->setText(OptionStoreName->itemText(chosen));
    setFilterEvents(true);
    RefreshRecordList();
}

void TRecordsController::EditBrandNameChange()
{
    EditBrandName->BrandIdx.clear();
}

void TRecordsController::EditBrandNameKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        RefreshRecordList();
    }
}

void TRecordsController::bsSkinButton1Click()
{
    RefreshRecordList();
}

void TRecordsController::BtnBrandSelectClick()
{
    bool ok = false;
    {
        TfmBrandSelect dialog(m_ctx.session, m_ctx.dialogParent);
        ok = dialog.exec() == QDialog::Accepted;
        if (ok) {
            // Text first: its change clears the index, which is set after it.
            EditBrandName->setText(dialog.BrandNm);
            EditBrandName->BrandIdx = dialog.BrandIdx;
        }
    }
    pause();
    if (ok) {
        RefreshRecordList();
    }
}

bool TRecordsController::ConfirmStore(const QString& storeIdx, const QString& storeNm, const QString& ceoNm,
                                      const QString& bizNo)
{
    bool ok = false;
    bool loadFailed = false;
    QString loadError;
    {
        TfmAuthInfoCheck dialog(m_ctx.session, m_ctx.dialogParent);
        dialog.StoreIdx = storeIdx;
        dialog.StoreNM = storeNm;
        dialog.CeoNm = ceoNm;
        dialog.BizNo = bizNo;
        ok = dialog.exec() == QDialog::Accepted;
        loadFailed = dialog.loadFailed();
        loadError = dialog.loadError();
    }
    pause();
    if (loadFailed) {
        if (!loadError.isEmpty()) {
            message(loadError);
        }
        return false;
    }
    return ok;
}
