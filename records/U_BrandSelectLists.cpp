// The brand dialog's lists and handlers: divisions, franchises of a division,
// brands of a franchise, the searches and the ways out.
#include "records/OptionControls.h"
#include "records/OraQuery.h"
#include "records/RecordStatement.h"
#include "records/U_BrandSelect.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/SqlText.h"
#include "support/WaitIndicator.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace {
// Text the wait indicator shows around each query opening in this file.
const QString kLoadingLists = QStringLiteral("브랜드 목록을 불러오는 중입니다...");
} // namespace

// --- lists ---

void TfmBrandSelect::CloseFranchiseList()
{
    QueryFranchise->Close();
}

int TfmBrandSelect::FranchiseCount() const
{
    return QueryFranchise->RecordCount();
}

void TfmBrandSelect::OpenFranchiseList(int divisionIndex, const QString& pattern)
{
    // Closing first means a skipped or failed opening leaves an empty grid rather than the
    // previous division's rows.
    CloseFranchiseList();
    if (!connected()) {
        return;
    }
    // The pattern may match anywhere in the upper-cased name. Callers pass it upper-cased, so the
    // pattern ABC matches any franchise name containing abc in any letter case.
    const QString name = pattern.isEmpty()
        ? QString()
        : QStringLiteral("AND UPPER(EF.FRANCHISE_NM) LIKE ") + SqlQuote(QLatin1Char('%') + pattern + QLatin1Char('%'))
            + QStringLiteral(" ");
    // Without a division (none listed) the code is empty and no franchise matches.
    const QString code = OptionCodes::CodeAt(ServiceGubun, divisionIndex);
    // Each optional fragment ends with a space so the concatenated pieces stay separate words; the
    // division code is matched against the name server's SERVER_FRANCHISE_OR_STAND column.
    QueryFranchise->setSQL(QStringLiteral("SELECT EN.SERVER_NM,EF.FRANCHISE_IDX,EF.FRANCHISE_CD,EF.FRANCHISE_NM,"
                                          "EF.FRANCHISE_USE FROM ECM_FRANCHISE EF,ECM_NAMESERVER EN WHERE "
                                          "EF.BRAND_NAMESERVER=EN.SERVER_IDX ")
                           + name + QStringLiteral("AND EN.SERVER_FRANCHISE_OR_STAND=") + SqlQuote(code)
                           + QStringLiteral(" ") + QStringLiteral("ORDER BY FRANCHISE_NM"));
    // Lives until the method returns, so the indicator also covers the brand reload that the
    // DataChange callback may run inside Open; errors from Open pass on to the caller.
    const TWaitIndicator wait(kLoadingLists);
    QueryFranchise->Open();
}

void TfmBrandSelect::CloseBrandList()
{
    QueryBrand->Close();
}

int TfmBrandSelect::BrandCount() const
{
    return QueryBrand->RecordCount();
}

void TfmBrandSelect::OpenBrandList(const QString& franchiseIdx, const QString& pattern)
{
    CloseBrandList();
    if (!connected()) {
        return;
    }
    // An empty franchise index drops the franchise filter, so with an empty pattern as well every
    // brand is listed. FranchiseDataSourceDataChange passes an empty index when the franchise list
    // has no rows.
    const QString franchise = franchiseIdx.isEmpty()
        ? QString()
        : QStringLiteral("AND EB.FRANCHISE_IDX=") + SqlQuote(franchiseIdx) + QStringLiteral(" ");
    const QString name = pattern.isEmpty()
        ? QString()
        : QStringLiteral("AND UPPER(EB.BRAND_NM) LIKE ") + SqlQuote(QLatin1Char('%') + pattern + QLatin1Char('%'))
            + QStringLiteral(" ");
    // WHERE 1=1 lets every optional clause start with AND.
    QueryBrand->setSQL(QStringLiteral("SELECT EF.FRANCHISE_NM,EB.BRAND_IDX,EB.BRAND_CD,EB.BRAND_NM,EB.BRAND_USE FROM "
                                      "ECM_BRAND EB,ECM_FRANCHISE EF WHERE 1=1 ")
                       + name + franchise + QStringLiteral("AND EB.FRANCHISE_IDX=EF.FRANCHISE_IDX ")
                       + QStringLiteral("ORDER BY EB.BRAND_NM"));
    const TWaitIndicator wait(kLoadingLists);
    QueryBrand->Open();
}

// --- handlers ---

void TfmBrandSelect::loadDivisions()
{
    // Closed before setSQL so each load starts from a fresh query.
    TempQuery->Close();
    TempQuery->setSQL(QStringLiteral("SELECT OPTION_CD, OPTION_NM FROM SYSTEM_OPTION_LIST WHERE "
                                     "OPTION_TYPE='POS_DIVISION' AND OPTION_NM1=")
                      + SqlQuote(QStringLiteral("SERVICE")) + QStringLiteral(" ")
                      + QStringLiteral("AND OPTION_NM1 IS NOT NULL ") + QStringLiteral("ORDER BY OPTION_SEQ"));
    const TWaitIndicator wait(kLoadingLists);
    TempQuery->Open();
    // If Open leaves the query inactive, nothing is added and the radio group stays empty.
    if (TempQuery->Active()) {
        // One column per division keeps every button in one row, capped at 16 columns. With 20
        // divisions there are 16 columns, so ids 16 to 19 wrap to row 1; with 0 rows the value is
        // held at 1.
        m_columns = qBound(1, TempQuery->RecordCount(), 16);
        const int nm = TempQuery->fieldIndex(QStringLiteral("OPTION_NM"));
        const int cd = TempQuery->fieldIndex(QStringLiteral("OPTION_CD"));
        for (int r = 0; r < TempQuery->RecordCount(); ++r) {
            const QString name = OraValueText(TempQuery->value(r, nm));
            addDivisionButton(name);
            // The radio button and the hidden combo item are added in the same order, so button id
            // r and combo index r refer to the same division code.
            OptionCodes::AddItem(ServiceGubun, name, OraValueText(TempQuery->value(r, cd)));
        }
        TempQuery->Close();
    }
}

void TfmBrandSelect::FormShow()
{
    // Events stay muted while the divisions load and are switched on just before the first
    // division is checked, so the franchise opening it starts also fills the brand grid.
    FranchiseEventsEnabled = false;
    setWindowTitle(QStringLiteral("외식 브랜드 선택"));
    // Cleared so the combo's codes line up with the radio ids, which start at 0.
    ServiceGubun->clear();
    try {
        if (connected()) {
            loadDivisions();
        }
        FranchiseEventsEnabled = true;
        // Checking button 0 fires idToggled, which runs SelectBrandTypeClick and opens the first
        // division's franchises; with no divisions there is no button and nothing opens.
        setSelectBrandTypeIndex(0);
    } catch (const std::exception& e) {
        // On failure the temporary query is closed and events are switched back on, so later
        // division clicks still chain into the brand list.
        TempQuery->Close();
        FranchiseEventsEnabled = true;
        report(e);
    }
}

void TfmBrandSelect::SelectBrandTypeClick()
{
    try {
        // Checking a division drops any search, because the pattern passed is empty.
        OpenFranchiseList(SelectBrandTypeIndex(), QString());
    } catch (const std::exception& e) {
        report(e);
    }
}

void TfmBrandSelect::FranchiseDataSourceDataChange()
{
    if (!FranchiseEventsEnabled) {
        return;
    }
    // The brands follow the franchise query's current row. With no rows the index is empty, and
    // OpenBrandList then drops the franchise filter.
    const QString idx = FranchiseCount() > 0 ? QueryFranchise->FieldText(QStringLiteral("FRANCHISE_IDX")) : QString();
    OpenBrandList(idx, QString());
}

void TfmBrandSelect::OptionGubunChange()
{
    // Only the label changes here; the search reads the index when it runs.
    if (OptionGubun->currentIndex() == 0) {
        LblTitle->setText(QStringLiteral("프랜차이즈명"));
    } else if (OptionGubun->currentIndex() == 1) {
        LblTitle->setText(QStringLiteral("브랜드명"));
    }
}

void TfmBrandSelect::OptionFranchiseKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        BtnSearchClick();
    }
}

void TfmBrandSelect::BtnSearchClick()
{
    // Trimmed and upper-cased to match the UPPER() in the LIKE clauses. The field is cleared
    // before the query runs, so a failed search also leaves it empty.
    const QString text = SqlUpperAscii(RecordStatement::TrimText(OptionFranchise->text()));
    OptionFranchise->clear();
    try {
        // Index 0 searches franchises within the checked division, and the brand list follows
        // through DataChange.
        if (OptionGubun->currentIndex() == 0) {
            OpenFranchiseList(SelectBrandTypeIndex(), text);
            if (FranchiseCount() > 0) {
                FrnachiseGrid->setFocus();
            } else {
                OptionFranchise->setFocus();
            }
        } else if (OptionGubun->currentIndex() == 1) {
            // Lower-case letters never match an upper-cased name, so the
            // franchise list opens empty and its opening leaves the brands alone.
            FranchiseEventsEnabled = false;
            OpenFranchiseList(SelectBrandTypeIndex(), QStringLiteral("xxxxxxx"));
            // The franchise index is empty, so brands are searched across all franchises.
            OpenBrandList(QString(), text);
            FranchiseEventsEnabled = true;
            if (BrandCount() > 0) {
                BrandGrid->setFocus();
            } else {
                OptionFranchise->setFocus();
            }
        }
    } catch (const std::exception& e) {
        // Switched back on after a failure too; otherwise later franchise changes would never
        // reload the brands.
        FranchiseEventsEnabled = true;
        report(e);
    }
}

void TfmBrandSelect::BtnOKClick()
{
    // With no brand rows, OK does nothing and the dialog stays open.
    if (BrandCount() > 0) {
        // Both values are taken from the brand query's current row.
        BrandIdx = QueryBrand->FieldText(QStringLiteral("BRAND_IDX"));
        BrandNm = QueryBrand->FieldText(QStringLiteral("BRAND_NM"));
        accept();
    }
}

void TfmBrandSelect::BrandGridDblClick()
{
    BtnOKClick();
}

void TfmBrandSelect::BrandGridKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        BtnOKClick();
    }
}

void TfmBrandSelect::bsSkinButton2Click()
{
    // reject ends the dialog through done, which closes both lists.
    reject();
}
