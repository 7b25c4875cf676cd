#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class TacAutoUpgrader;
class TAwayTimer;
class TKXServerConfig;
class TKXRegEdit;
class TCommandsController;
class TLocalDbEnvironment;
class TRecordsController;
class TLocalDbPanel;
class TOraSession;
class QSqlError;
class TByteDelay;
class TIniInfo;
class TInputHold;
class TLoginPanel;
class TRecordPanel;
class TStatusBar;
class TVelUtils;

// The console's one main window. It owns every component for the life of the
// program and publishes the handlers; the bodies of the subsystems' handlers live
// with their subsystems.
class TfmTallyraAuthService : public QWidget
{
    Q_OBJECT

public:
    explicit TfmTallyraAuthService(QWidget* parent = nullptr);
    ~TfmTallyraAuthService() override;

    // --- logged-in installer ---
    bool LoggedIn = false;
    QString LoginIdx;
    QString LoginEmployeeIdx;
    QString LoginVendorIdx;
    QString AppVersion;
    bool FilterEventsEnabled = false;

    // --- message box, the one way the console talks to the installer ---
    // A detail (a driver's own error text) goes behind the box's details button.
    int ShowMessageBox(const QString& text, int kind, const QString& detail = QString());

    // --- auto-close ---
    void SetAutoClose(bool active);
    void ShowAutoCloseTime(bool full);
    void AutoSleepActiveTimer();
    void AutoSleepSleep();

    // --- server configuration and head-office session ---
    bool FetchServerConfig();
    bool PrepareServerSession(int preferredServer);
    bool ConnectServer();
    void DisconnectServer();
    bool IsServerActive(bool showMessage);
    void ServerSessionAfterConnect();
    void ServerSessionAfterDisconnect();
    void ServerSessionError(const QSqlError& error);

    // Bound on the connection and every wait for head office; tests shorten it.
    void setServerTimeout(int ms) { m_serverTimeoutMs = ms; }

    // --- head office not reached on the login panel ---
    // Why the console is not connected before a login: the server configuration
    // document did not come (or named no server), the settings file is wrong,
    // head office refused, did not answer within the bound, or dropped the
    // connection. The status bar says it with what to do.
    enum class NotConnected { None, Settings, NoDocument, NoServer, Refused, NoAnswer, Lost };
    NotConnected notConnectedReason() const { return m_notConnected; }
    // "서버가 연결되지 않았습니다." with the reason, and the offer to try again
    // now; OK reaches head office again at once. Result as ShowMessageBox.
    int OfferReconnect();
    // Reaches head office again as at start-up (configuration document, then
    // the session), without closing the window. True when connected.
    bool ReconnectServer();

    // --- a head-office session that closed for good ---
    // Why the session closed while the window stays open: the connection was
    // lost, or the auto-close ended it after ten idle minutes. Either way the
    // console has to start again (it never reconnects).
    enum class SessionEnd { None, ConnectionLost, Inactivity };
    SessionEnd sessionEnd() const { return m_sessionEnd; }
    // Says why the session closed and that the console has to start again, and
    // offers to do it now: OK closes the window the normal way and starts the
    // console again. Result as ShowMessageBox.
    int ShowSessionEndNotice();
    // How the console starts again once the window has closed; tests observe
    // the request here instead of a new run.
    using RestartStarter = std::function<void(const QString& program, const QStringList& arguments)>;
    void setRestartStarter(RestartStarter starter) { m_restartStarter = std::move(starter); }

    // --- login and session journal ---
    void BtnLoginClick();
    bool CheckLogin();
    void WriteLoginJournal();
    void WriteLogoutJournal();
    void EditIDKeyPress(int key);
    void EditPasswordKeyPress(int key);

    // --- local database environment ---
    void ReadLocalDBEnvironment();
    void BtnAliasesSearchClick();
    void BtnDBPathSearchClick();
    void BtnDataBaseSaveClick();
    void pFIBServerProperties1Login(QStringList& params) const;
    void TestDatabaseBeforeConnect();
    bool SaveDBAlias(const QString& aliasFile, const QString& databasePath, QString& message);

    // --- record panel ---
    bool RefreshRecordList();
    void CloseRecordList();
    bool IsRecordListOpen() const;
    int RecordListCount() const;
    bool LoadFilterOptions();
    void ClearRecordDetails(bool includeComputer);
    void OraDataSource1DataChange();
    void OraQuery2AfterOpen();
    void OraQuery2AfterClose();
    void OptionAuthStateChange();
    void bsSkinComboBox3Change();
    void EditStoreNameChange();
    void EditStoreNameKeyPress(int key);
    void OptionStoreNameDropDown();
    void OptionStoreNameCloseUp();
    void EditBrandNameChange();
    void EditBrandNameKeyPress(int key);
    void bsSkinButton1Click();
    void BtnBrandSelectClick();
    bool ConfirmStore(const QString& storeIdx, const QString& storeNm, const QString& ceoNm, const QString& bizNo);

    // --- installation commands ---
    void BtnInstallClick();
    bool IsLocalDBActive();
    void ReadLocalDivision(QString& division);
    bool RegisterLocalStore();
    bool ReleaseLocalStore();
    bool RegisterERPStore();
    bool ReleaseERPStore();

    // --- installation check ---
    void BtnInstallCheckClick();

    // --- panels ---
    void ShowRecordPanel();

    // --- identity cache ---
    void GetLocalIdentity(QString& computerName, QString& ipAddress);
    QString GetLocalComputerName();
    QString GetLocalIPAddress();

    // --- window events ---
    // Showing runs FormShow before the first paint and reaches head office
    // once the window is on screen, so the installer sees the window at once.
    void setVisible(bool visible) override;
    void FormShow();
    bool FormCloseQuery();
    void FormClose();

    // Where the identity cache reads the computer's name and address; tests
    // count the reads. Returns {name, address}; may throw.
    using IdentityReader = std::function<std::pair<QString, QString>()>;
    void setIdentityReader(IdentityReader reader) { m_identityReader = std::move(reader); }

    // The running executable; tests point it at another file to read its version.
    void setExecutablePath(const QString& path) { m_executablePath = path; }
    QString executablePath() const;

    // --- controls and components, each also found by its objectName ---
    TLoginPanel* PanelLogin = nullptr;
    TRecordPanel* PanelList = nullptr;
    QLabel* LblPosDivision = nullptr;
    QLineEdit* EditID = nullptr;
    QLineEdit* EditPassword = nullptr;
    QPushButton* BtnLogin = nullptr;
    TStatusBar* bsSkinStatusBar1 = nullptr;
    QLabel* ServerStatusPanel1 = nullptr;
    QLabel* AutoSleepPanel = nullptr;
    QLabel* StatusMessagePanel = nullptr; // what the console waits for, or why it stopped
    QLineEdit* EditVendorNM = nullptr;
    QLineEdit* EditEmployeeNM = nullptr;

    TIniInfo* IniInfo = nullptr;
    TVelUtils* MainUtil = nullptr;
    TByteDelay* ByteDelay1 = nullptr;
    TAwayTimer* AutoSleep = nullptr;
    TKXServerConfig* ServerConfig = nullptr;
    TOraSession* ServerSession = nullptr;
    TLocalDbPanel* LocalDbPanel = nullptr;
    TLocalDbEnvironment* LocalDbEnvironment = nullptr;
    TKXRegEdit* AuthReg = nullptr;
    TRecordsController* Records = nullptr;
    TCommandsController* Commands = nullptr;
    TacAutoUpgrader* AutoUpgrader = nullptr;
    QPushButton* BtnInstallCheck = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fitClientTo(QWidget* panel);
    // FormShow's last step: the session prepared and opened, with the window
    // painted first and a busy cursor and status text while it lasts.
    void connectAtStartUp();
    // The configuration document fetched and the session opened, input held
    // back but for the login boxes; records why it failed and says it.
    bool connectHeadOffice();
    // Records why head office is not connected and shows it in the status bar.
    void setNotConnected(NotConnected reason, const QString& detail);
    // The reason and what to do, for a message box (empty with None).
    QString notConnectedText() const;
    // The Korean words for a head-office error (no driver text, no English).
    QString headOfficeErrorDetail(const QSqlError& error) const;
    // Records why the session closed, turns the head-office controls off and
    // says it in the status bar.
    void endSession(SessionEnd reason, const QString& detail);
    // A press on a head-office control that is off because the session closed
    // gets the notice; installed on those controls.
    void watchClosedSessionPresses();
    // What a successful login sets off once the record panel is shown.
    void afterLogin();
    // Runs one statement in the head-office transaction and commits it; rolls
    // back on any error.
    bool runInServerTransaction(const QString& sql);

    QString m_executablePath;
    int m_serverTimeoutMs = 30000;
    SessionEnd m_sessionEnd = SessionEnd::None;
    QString m_sessionEndDetail;
    NotConnected m_notConnected = NotConnected::None;
    QString m_notConnectedDetail;
    bool m_settingsError = false;
    bool m_reconnectOffered = false;
    TInputHold* m_inputHold = nullptr;
    bool m_closing = false;
    bool m_closed = false; // the window was closed; nothing more is shown
    bool m_restartRequested = false;
    RestartStarter m_restartStarter;
    bool m_identityRead = false;
    IdentityReader m_identityReader;
    QString m_computerName;
    QString m_ipAddress;
};
