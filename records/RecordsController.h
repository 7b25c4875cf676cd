#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QComboBox;
class QGroupBox;
template <typename T> class QList;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;
class TBrandEdit;
class TByteDelay;
class TDropDownComboBox;
class TOraQuery;
class TOraSession;
class TQueryTableModel;
struct TRecordDetailPanel;
struct TRecordFilterBar;

// What the record subsystem needs of the main window.
struct TRecordsContext
{
    TOraSession* session = nullptr;  // ServerSession
    QWidget* dialogParent = nullptr; // the main window: parent of dialogs and message boxes
    TByteDelay* byteDelay = nullptr; // ByteDelay1, the pause after a dialog
    QObject* authReg = nullptr;      // AuthReg (TKXRegEdit): its REGKEY follows the selected record
    std::function<bool(bool showMessage)> isServerActive;
    std::function<QString()> localComputerName;
    std::function<QString()> loginVendorIdx;
    std::function<bool()> filterEventsEnabled;
    std::function<void(bool)> setFilterEventsEnabled;
    // ShowMessageBox of the main window; TMessageBox on dialogParent when unset.
    std::function<int(const QString&, int)> showMessageBox;
};

// The installation records of the record panel: the record query and its
// filters in the installer group, the grid in the middle group and the detail
// panel with the command button in the install group. The main window
// publishes the handlers and aliases the controls; their bodies live here.
//
// Database errors end the handler that met them and reach the installer as a
// message with the error's text; no exception leaves this class.
class TRecordsController : public QObject
{
    Q_OBJECT

public:
    TRecordsController(QGroupBox* groupInstaller, QGroupBox* groupAuthInfo, QGroupBox* groupInstallInfo,
                       const TRecordsContext& context, QObject* parent = nullptr);
    ~TRecordsController() override;

    // --- record list ---
    // Closes the list and, with head office connected, runs it with the filters
    // in force. False only when head office answered with an error (shown).
    bool RefreshRecordList();
    void CloseRecordList();
    // Runs the list's statement again unchanged (after a command), so the
    // filters in force stay as they were. False on a database error (shown).
    bool RefreshOpenRecordList();
    bool IsRecordListOpen() const;
    int RecordListCount() const; // -1 when closed
    // Fills the state and hardware lists. False on a database error (shown).
    bool LoadFilterOptions();

    // --- detail panel ---
    void ClearRecordDetails(bool includeComputer);
    void OraDataSource1DataChange();
    void OraQuery2AfterOpen();
    void OraQuery2AfterClose();

    // --- filter handlers ---
    void OptionAuthStateChange();
    void bsSkinComboBox3Change();
    void EditStoreNameChange();
    void EditStoreNameKeyPress(int key);
    void OptionStoreNameDropDown();
    void OptionStoreNameCloseUp();
    void EditBrandNameChange();
    void EditBrandNameKeyPress(int key);
    void BtnBrandSelectClick();
    void bsSkinButton1Click();

    // --- while the head-office session is closed ---
    // Turns the controls that need head office off or on: the filters, the brand
    // pick, "갱신" and the command button (which, turned on, follows the list
    // again: on while it shows a row).
    void setHeadOfficeControlsEnabled(bool on);
    // Those controls, so the window can answer a press on them while they are off.
    QList<QWidget*> headOfficeControls() const;

    // --- store confirmation for the command flow ---
    // True when the installer confirmed the store of the selected record.
    bool ConfirmStore(const QString& storeIdx, const QString& storeNm, const QString& ceoNm, const QString& bizNo);

    // --- components and controls, each also found by its objectName ---
    TOraQuery* OraQuery1 = nullptr; // scratch query: option lists, suggestions
    TOraQuery* OraQuery2 = nullptr; // the record query; its current row is the selected record
    TQueryTableModel* OraDataSource1 = nullptr;
    QTableView* DBAdvGrid1 = nullptr;

    TRecordFilterBar* Filters = nullptr;
    TRecordDetailPanel* Details = nullptr;

    QLineEdit* EditVendorNM = nullptr;
    QLineEdit* EditEmployeeNM = nullptr;
    QComboBox* OptionAuthState = nullptr;
    QComboBox* bsSkinComboBox3 = nullptr;
    QComboBox* OptionHardware = nullptr;
    TBrandEdit* EditBrandName = nullptr;
    QPushButton* BtnBrandSelect = nullptr;
    TDropDownComboBox* OptionStoreName = nullptr;
    QLineEdit* EditStoreName = nullptr;
    QPushButton* bsSkinButton1 = nullptr;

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

private:
    void openRecordList();      // throws EOraError
    void loadFilterOptions();   // throws EOraError
    void loadStoreSuggestions(); // throws EOraError
    void fillOption(QComboBox* box, const QString& sql);
    int message(const QString& text, int kind = 1);
    // A database error at a handler's edge: its text, but for a lost connection.
    void reportError(const std::exception& e);
    bool serverActive() const;
    QString computerName() const;
    QString vendorIdx() const;
    bool filterEvents() const;
    void setFilterEvents(bool on);
    void pause();

    TRecordsContext m_ctx;
};
