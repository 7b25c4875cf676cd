#pragma once

class QLineEdit;
class QPushButton;
class QWidget;
class TOraQuery;

// The detail panel of the selected record in the install group: three columns
// of label and field, the hidden key fields of the slot and the command button.
struct TRecordDetailPanel
{
    explicit TRecordDetailPanel(QWidget* group);

    // Empties the detail fields and the hidden keys; the computer name too when
    // asked. The command button is left as it is.
    void ClearRecordDetails(bool includeComputer);
    // Fills the fields and keys from the current row of the record query.
    void Fill(const TOraQuery& record);

    QLineEdit* EditFranchiseNm = nullptr;
    QLineEdit* EditStoreNM = nullptr;
    QLineEdit* EditCeoNm = nullptr;
    QLineEdit* EditComputer = nullptr;
    QLineEdit* EditBrandNM = nullptr;
    QLineEdit* EditBizNo1 = nullptr;
    QLineEdit* EditBizNo2 = nullptr;
    QLineEdit* EditBizNo3 = nullptr;
    QLineEdit* EditTelNo1 = nullptr;
    QLineEdit* EditTelNo2 = nullptr;
    QLineEdit* EditTelNo3 = nullptr;
    QLineEdit* EditAddr = nullptr;
    QLineEdit* EditMngEmployeeNM = nullptr;
    QLineEdit* EditStoreIdx = nullptr;
    QLineEdit* EditConfirmIdx = nullptr;
    QPushButton* BtnInstall = nullptr;
};
