#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPushButton;
class TOraQuery;
class TOraSession;

// The store confirmation: shows the store's current head-office data and has
// the installer type the store name, owner name and business number of the
// selected record. It ends with OK only when every typed value matches.
class TfmAuthInfoCheck : public QDialog
{
    Q_OBJECT

public:
    TfmAuthInfoCheck(TOraSession* session, QWidget* parent = nullptr);

    // Set before the dialog shows.
    QString StoreNM;
    QString CeoNm;
    QString BizNo;
    QString StoreIdx;

    // Loads the head-office data and fills the basic information; runs when
    // the dialog shows. A database error closes the dialog (Cancel) and sets
    // loadFailed(); its text is kept in loadError() for the caller to report,
    // except for a lost connection, which the main window reports itself.
    void FormShow();
    bool CheckConfirmInput();
    void BtnOKClick();
    void BtnCancelClick();
    bool loadFailed() const { return m_loadFailed; }
    QString loadError() const { return m_loadError; }

    // Test hook: runs once the dialog shows, inside its modal loop.
    static void setShownHook(std::function<void(TfmAuthInfoCheck&)> hook);

    // --- controls and the query, each also found by its objectName ---
    QLineEdit* InfoStoreName = nullptr;
    QLineEdit* InfoStoreCeoName = nullptr;
    QLineEdit* InfoStoreTelNo = nullptr;
    QLineEdit* InfoStoreUse = nullptr;
    QLineEdit* InfoStoreAddr = nullptr;
    QLineEdit* InfoFranchiseNM = nullptr;
    QLineEdit* InfoFranchiseUse = nullptr;
    QLineEdit* InfoFranchiseAddr = nullptr;
    QLineEdit* InfoBrandNM = nullptr;
    QLineEdit* InfoBrandUse = nullptr;
    QLineEdit* InfoBName = nullptr;
    QLineEdit* InfoBUse = nullptr;
    QLineEdit* InfoMName = nullptr;
    QLineEdit* InfoMUse = nullptr;

    QLineEdit* EditStoreNM = nullptr;
    QLineEdit* EditCeoNm = nullptr;
    QLineEdit* EditBizNo1 = nullptr;
    QLineEdit* EditBizNo2 = nullptr;
    QLineEdit* EditBizNo3 = nullptr;
    QLineEdit* EditStoreNMV = nullptr;
    QLineEdit* EditCeoNmV = nullptr;
    QLineEdit* EditBizNo1V = nullptr;
    QLineEdit* EditBizNo2V = nullptr;
    QLineEdit* EditBizNo3V = nullptr;

    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
    TOraQuery* OraQuery2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadHeadOffice(); // throws EOraError

    TOraSession* m_session;
    bool m_loadFailed = false;
    QString m_loadError;
    bool m_shown = false;
};
