#pragma once

#include <QDialog>
#include <QString>

#include <exception>
#include <functional>

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TOraQuery;
class TOraSession;
class TQueryTableModel;

// The brand pick dialog: the restaurant divisions as radio buttons, the
// franchises of the chosen division, the brands of the chosen franchise, and a
// search by franchise or brand name. Its result is one brand (BrandIdx,
// BrandNm), set when it ends with OK.
class TfmBrandSelect : public QDialog
{
    Q_OBJECT

public:
    TfmBrandSelect(TOraSession* session, QWidget* parent = nullptr);
    ~TfmBrandSelect() override;

    QString BrandIdx;
    QString BrandNm;
    bool FranchiseEventsEnabled = false;

    // --- operations ---
    void OpenFranchiseList(int divisionIndex, const QString& pattern); // throws EOraError
    void CloseFranchiseList();
    int FranchiseCount() const;
    void OpenBrandList(const QString& franchiseIdx, const QString& pattern); // throws EOraError
    void CloseBrandList();
    int BrandCount() const;

    // --- handlers (each shows a database error and leaves the dialog open) ---
    void FormShow();
    void SelectBrandTypeClick();
    void FranchiseDataSourceDataChange(); // throws EOraError (runs inside a list's opening)
    void OptionGubunChange();
    void OptionFranchiseKeyPress(int key);
    void BtnSearchClick();
    void BrandGridDblClick();
    void BrandGridKeyPress(int key);
    void BtnOKClick();
    void bsSkinButton2Click();

    // The radio group's chosen division; -1 when none.
    int SelectBrandTypeIndex() const;
    void setSelectBrandTypeIndex(int index);
    int SelectBrandTypeColumns() const { return m_columns; }

    void done(int result) override;

    // Test hook: runs once the dialog shows, inside its modal loop.
    static void setShownHook(std::function<void(TfmBrandSelect&)> hook);

    // --- controls and components, each also found by its objectName ---
    QComboBox* OptionGubun = nullptr;
    QLabel* LblTitle = nullptr;
    QLineEdit* OptionFranchise = nullptr;
    QPushButton* BtnSearch = nullptr;
    QGroupBox* SelectBrandType = nullptr;
    QTableView* FrnachiseGrid = nullptr;
    QTableView* BrandGrid = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* bsSkinButton2 = nullptr;
    QComboBox* ServiceGubun = nullptr;
    TOraQuery* TempQuery = nullptr;
    TOraQuery* QueryFranchise = nullptr;
    TOraQuery* QueryBrand = nullptr;
    TQueryTableModel* FranchiseDataSource = nullptr;
    TQueryTableModel* BrandDataSource = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadDivisions(); // throws EOraError
    void clearDivisionButtons();
    void addDivisionButton(const QString& name);
    bool connected() const;
    // A database error: its text, but for a lost connection (the main window
    // says that itself).
    void report(const std::exception& e);

    TOraSession* m_session;
    QButtonGroup* m_buttons = nullptr;
    QGridLayout* m_buttonLayout = nullptr;
    int m_columns = 1;
    bool m_shown = false;
};
