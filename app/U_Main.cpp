/*
 * Builds the main window: login and record panels, a status bar laid over whichever is shown, the
 * head-office session with its signals, and the records and commands controllers, which reach back
 * into the window through lambdas in their context structs. A real show resets the login state in
 * FormShow, then connects to head office once the window is painted. ShowRecordPanel swaps panels
 * and centres the window. A close runs FormCloseQuery and FormClose, marks the window closed so
 * later message boxes answer Cancel, and passes a requested restart to m_restartStarter, which
 * defaults to Restart::schedule.
 */
#include "app/U_Main.h"

#include "app/InputHold.h"
#include "app/LoginPanel.h"
#include "app/RecordPanel.h"
#include "app/Restart.h"
#include "app/Skins.h"
#include "app/StatusBar.h"
#include "check/U_InstallCheck.h"
#include "check/KeyOwnership.h"
#include "commands/CommandsController.h"
#include "commands/KXRegEdit.h"
#include "localdb/LocalDbEnvironment.h"
#include "records/RecordsController.h"
#include "localdb/LocalDbPanel.h"
#include "support/SiteSettings.h"
#include "support/AwayTimer.h"
#include "support/ByteDelay.h"
#include "support/KXServerConfig.h"
#include "support/OraSession.h"
#include "support/MessageBox.h"
#include "support/U_IniInfo.h"
#include "support/VelUtils.h"
#include "support/WaitIndicator.h"
#include "update/AutoUpgrader.h"

#include <QCloseEvent>
#include <exception>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>

// The fixed-size hint and the customize hint leave only a title and a close button. fitClientTo
// sets the client size later.
TfmTallyraAuthService::TfmTallyraAuthService(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmTallyraAuthService"));

    PanelLogin = new TLoginPanel(this);
    PanelList = new TRecordPanel(this);
    // Only the login panel is shown first, and FormShow hides the record panel again on every
    // show.
    PanelList->hide();
    // These are shortcut pointers into the login panel's widgets, used by the window's own
    // handlers.
    LblPosDivision = PanelLogin->LblPosDivision;
    EditID = PanelLogin->EditID;
    EditPassword = PanelLogin->EditPassword;
    BtnLogin = PanelLogin->BtnLogin;
    bsSkinStatusBar1 = new TStatusBar(this);
    ServerStatusPanel1 = bsSkinStatusBar1->ServerStatusPanel1;
    AutoSleepPanel = bsSkinStatusBar1->AutoSleepPanel;
    StatusMessagePanel = bsSkinStatusBar1->StatusMessagePanel;
    // Wait texts from TWaitIndicator go to the status bar's wait slot. The destructor clears this
    // sink.
    TWaitIndicator::setStatusSink(this, [this](const QString& text) { bsSkinStatusBar1->setWaitText(text); });
    // This is the default starter. closeEvent calls it with the running program and its arguments
    // once a restart was requested and the close is accepted.
    m_restartStarter = &Restart::schedule;

    IniInfo = new TIniInfo(this);
    IniInfo->setObjectName(QStringLiteral("IniInfo"));
    MainUtil = new TVelUtils(this);
    MainUtil->setObjectName(QStringLiteral("MainUtil"));
    ByteDelay1 = new TByteDelay(this);
    ByteDelay1->setObjectName(QStringLiteral("ByteDelay1"));
    ByteDelay1->setDuration(100);

    // The head-office driver the site settings name (QOCI, or the stand-in's
    // QTALLYRAHO) is a Qt SQL driver plugin, loaded by Qt when first used.
    ServerConfig = new TKXServerConfig(this);
    ServerConfig->setObjectName(QStringLiteral("ServerConfig"));
    ServerSession = new TOraSession(QStringLiteral("ServerSession"), this);
    ServerSession->setObjectName(QStringLiteral("ServerSession"));
    connect(ServerSession, &TOraSession::AfterConnect, this, &TfmTallyraAuthService::ServerSessionAfterConnect);
    connect(ServerSession, &TOraSession::AfterDisconnect, this,
            &TfmTallyraAuthService::ServerSessionAfterDisconnect);
    connect(ServerSession, &TOraSession::Error, this, &TfmTallyraAuthService::ServerSessionError);
    // Waits for head office keep the window painting and closable; the other
    // input waits until head office has answered.
    ServerSession->setKeepsHandlingEvents(true);
    m_inputHold = new TInputHold(this);
    // Input is held for the span of each session wait, switched on at WaitStarted and off at
    // WaitEnded.
    connect(ServerSession, &TOraSession::WaitStarted, m_inputHold, [this] { m_inputHold->hold(true); });
    connect(ServerSession, &TOraSession::WaitEnded, m_inputHold, [this] { m_inputHold->hold(false); });

    // The local database fields take the right part of the installer group; the
    // environment connects the panel's buttons itself.
    LocalDbPanel = new TLocalDbPanel(PanelList->GroupInstaller);
    // Right-aligns the local database panel 8 pixels inside the installer group's right edge and
    // 20 pixels down; the group is as wide as the record panel.
    LocalDbPanel->move(TRecordPanel::Width - TLocalDbPanel::Width - 8, 20);
    LocalDbEnvironment = new TLocalDbEnvironment(LocalDbPanel, this, QCoreApplication::applicationDirPath(),
                                                 SiteSettings::instance().value(SiteSettings::LocalDBAdminPassword),
                                                 this);
    LocalDbEnvironment->setObjectName(QStringLiteral("LocalDbEnvironment"));

    AuthReg = new TKXRegEdit(this);
    AuthReg->setObjectName(QStringLiteral("AuthReg"));
    // Sets the static store root to its default before either controller is built.
    TKXRegEdit::useStoreRoot(TKXRegEdit::defaultStoreRoot());

    // The records controller gets the session and these callbacks rather than the window. Each
    // lambda captures this, and the controller is a child of the window, so it is destroyed with
    // it.
    TRecordsContext records;
    records.session = ServerSession;
    records.dialogParent = this;
    records.byteDelay = ByteDelay1;
    records.authReg = AuthReg;
    records.isServerActive = [this](bool showMessage) { return IsServerActive(showMessage); };
    records.localComputerName = [this] { return GetLocalComputerName(); };
    records.loginVendorIdx = [this] { return LoginVendorIdx; };
    records.filterEventsEnabled = [this] { return FilterEventsEnabled; };
    records.setFilterEventsEnabled = [this](bool on) { FilterEventsEnabled = on; };
    records.showMessageBox = [this](const QString& text, int kind) { return ShowMessageBox(text, kind); };
    Records = new TRecordsController(PanelList->GroupInstaller, PanelList->GroupAuthInfo, PanelList->GroupInstallInfo,
                                     records, this);
    Records->setObjectName(QStringLiteral("Records"));
    // The second skin dresses the three large buttons of the record panel.
    for (QWidget* button : {static_cast<QWidget*>(LocalDbPanel->BtnDataBaseSave),
                            static_cast<QWidget*>(Records->bsSkinButton1), static_cast<QWidget*>(Records->BtnInstall)}) {
        Skins::applyButton(button);
    }
    TCommandsContext commands;
    commands.session = ServerSession;
    commands.records = Records;
    commands.authReg = AuthReg;
    commands.iniInfo = IniInfo;
    commands.showMessageBox = [this](const QString& text, int kind, const QString& detail) {
        return ShowMessageBox(text, kind, detail);
    };
    commands.isServerActive = [this](bool showMessage) { return IsServerActive(showMessage); };
    commands.confirmStore = [this](const QString& storeIdx, const QString& storeNm, const QString& ceoNm,
                                   const QString& bizNo) { return ConfirmStore(storeIdx, storeNm, ceoNm, bizNo); };
    commands.loginEmployeeIdx = [this] { return LoginEmployeeIdx; };
    commands.appVersion = [this] { return AppVersion; };
    commands.localIPAddress = [this] { return GetLocalIPAddress(); };
    // Key ownership is judged against the same head-office session the window owns.
    commands.guardKey = [this](const TInstallRecord& record, int code, const QString& regKey) {
        return KeyOwnership::Judge(ServerSession, record, code, regKey);
    };
    Commands = new TCommandsController(commands, this);
    connect(Records->BtnInstall, &QPushButton::clicked, this, [this] {
        // Each click handler turns a std::exception into a message box instead of letting it leave
        // the slot into Qt's event loop.
        try {
            BtnInstallClick();
        } catch (const std::exception& e) {
            ShowMessageBox(QString::fromUtf8(e.what()), 1);
        }
    });

    // The installation check sits beside the computer name of the install group.
    BtnInstallCheck = TfmInstallCheck::CreateButton(PanelList->GroupInstallInfo);
    BtnInstallCheck->setGeometry(296, 142, 198, 22);
    connect(BtnInstallCheck, &QPushButton::clicked, this, [this] {
        try {
            BtnInstallCheckClick();
        } catch (const std::exception& e) {
            ShowMessageBox(QString::fromUtf8(e.what()), 1);
        }
    });

    EditVendorNM = Records->EditVendorNM;
    EditEmployeeNM = Records->EditEmployeeNM;
    // This needs Records built first, since it filters that controller's head-office controls.
    watchClosedSessionPresses();

    connect(BtnLogin, &QPushButton::clicked, this, [this] {
        try {
            BtnLoginClick();
        } catch (const std::exception& e) {
            ShowMessageBox(QString::fromUtf8(e.what()), 1);
        }
    });
    // The window's own eventFilter sees the events of both login fields.
    EditID->installEventFilter(this);
    EditPassword->installEventFilter(this);

    // As stored with the form: inactive, checks every minute, one-minute idle
    // limit until SetAutoClose arms it with the real one.
    AutoSleep = new TAwayTimer(this);
    AutoSleep->setObjectName(QStringLiteral("AutoSleep"));
    AutoSleep->setActive(false);
    AutoSleep->setMonitorInterval(60000);
    AutoSleep->setSleepInterval(60000);
    connect(AutoSleep, &TAwayTimer::Sleep, this, &TfmTallyraAuthService::AutoSleepSleep);
    connect(AutoSleep, &TAwayTimer::ActiveTimer, this, &TfmTallyraAuthService::AutoSleepActiveTimer);

    AutoUpgrader = CreateConsoleUpgrader(this);

    // The main sheet is set on the window, so it cascades to every child built above, including
    // both panels.
    Skins::applyMain(this);
    // Sizes the window to the login panel before the first show; FormShow repeats this.
    fitClientTo(PanelLogin);
}

TfmTallyraAuthService::~TfmTallyraAuthService()
{
    // Removes the sink this window registered in the constructor, whose lambda captures this.
    TWaitIndicator::clearStatusSink(this);
}

QString TfmTallyraAuthService::executablePath() const
{
    // When set, m_executablePath replaces the running binary for the settings file location and
    // the version read.
    return m_executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_executablePath;
}

int TfmTallyraAuthService::ShowMessageBox(const QString& text, int kind, const QString& detail)
{
    if (m_closed) {
        // Closed while head office was waited for: the work that was waiting
        // unwinds without asking anything of an installer who has left.
        return TMessageBox::Cancel;
    }
    return TMessageBox::show(this, text, kind, detail);
}

// Moves the panel to the client origin, fixes the window to its size and lays the status bar over
// its bottom 21 pixels. The countdown is shown only for PanelList.
void TfmTallyraAuthService::fitClientTo(QWidget* panel)
{
    panel->move(0, 0);
    setFixedSize(panel->size());
    bsSkinStatusBar1->placeOver(panel, panel == PanelList);
}

void TfmTallyraAuthService::setVisible(bool visible)
{
    // This is true only on a hidden-to-visible change, so repeated show() calls neither reset the
    // state nor reconnect.
    const bool showing = visible && !isVisible();
    if (showing) {
        // The reset runs before the base call so the first paint already shows the cleared login
        // panel.
        FormShow();
    }
    QWidget::setVisible(visible);
    // Connects only when the base call really left the window visible.
    if (showing && isVisible()) {
        connectAtStartUp();
    }
}

void TfmTallyraAuthService::FormShow()
{
    m_identityRead = false;
    PanelList->hide();
    PanelLogin->show();
    fitClientTo(PanelLogin);
    // The settings file is looked for in the executable's directory, given with a trailing
    // separator.
    IniInfo->setFilePath(QDir(QFileInfo(executablePath()).absolutePath()).absolutePath() + QDir::separator());
    IniInfo->setFileName(QStringLiteral("TallyraAuth.Ini"));
    LoggedIn = false;
    LoginIdx.clear();
    LoginEmployeeIdx.clear();
    LoginVendorIdx.clear();
    AppVersion = MainUtil->GetVersion(executablePath());
    setWindowTitle(QStringLiteral("Tallyra 외식 인증 - Ver ") + AppVersion);
    LblPosDivision->setText(QStringLiteral("구분 : 외식 인증"));
    FilterEventsEnabled = true;
    EditID->clear();
    EditPassword->clear();
    // Each show starts with no session end, no close in progress and no pending restart.
    m_sessionEnd = SessionEnd::None;
    m_sessionEndDetail.clear();
    m_closing = false;
    m_closed = false;
    m_restartRequested = false;
    setNotConnected(NotConnected::None, QString());
}

void TfmTallyraAuthService::connectAtStartUp()
{
    // The window comes on screen through the event loop; let it, so it is
    // painted, with this text, before a connection that may block for long.
    QElapsedTimer shown;
    shown.start();
    // Polls every 10 ms for at most 2000 ms, about 200 rounds, until the native window is exposed.
    // A hidden window or a missing handle ends the loop at once.
    while (isVisible() && windowHandle() && !windowHandle()->isExposed() && shown.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(10);
    }
    if (isVisible()) {
        // repaint paints synchronously, before the connection can block.
        repaint();
    }
    // The events processed above can include a close, which sets m_closed; no connection is tried
    // then.
    if (!m_closed) {
        connectHeadOffice();
    }
}

void TfmTallyraAuthService::ShowRecordPanel()
{
    PanelLogin->hide();
    fitClientTo(PanelList);
    PanelList->show();
    // value(0) yields null when there is no screen, and the window then stays where it is.
    const QScreen* screen = QGuiApplication::screens().value(0);
    if (screen) {
        const QRect monitor = screen->geometry();
        const QSize outer = frameGeometry().size();
        // Centres the outer frame on the first screen. For example, a 1920 x 1080 screen and an
        // 897 x 675 frame give (960 - 448, 540 - 337) = (512, 203). The screen's own x,y offset is
        // not added.
        move(monitor.width() / 2 - outer.width() / 2, monitor.height() / 2 - outer.height() / 2);
    }
}

void TfmTallyraAuthService::closeEvent(QCloseEvent* event)
{
    // m_closing is set during the query so that session errors met while the logout is written are
    // not announced to the installer.
    m_closing = true;
    if (!FormCloseQuery()) {
        m_closing = false;
        event->ignore();
        return;
    }
    FormClose();
    // From here on, ShowMessageBox answers Cancel without showing anything.
    m_closed = true;
    event->accept();
    if (m_restartRequested && m_restartStarter) {
        // The flag is cleared before the call so that a later accepted close cannot schedule the
        // restart a second time.
        m_restartRequested = false;
        m_restartStarter(Restart::program(), Restart::arguments());
    }
}

bool TfmTallyraAuthService::FormCloseQuery()
{
    // A session that is waiting for head office now cannot also write the
    // logout; the close ends that wait (FormClose).
    if (LoggedIn && !ServerSession->waiting() && IsServerActive(false)) {
        WriteLogoutJournal();
    }
    // This is called on every close, whether logged in or not.
    SetAutoClose(false);
    return true;
}

void TfmTallyraAuthService::FormClose()
{
    // A configuration document still on its way is not waited for.
    ServerConfig->Cancel();
    DisconnectServer();
}
