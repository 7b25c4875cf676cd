#pragma once

#include "platform/ReleaseSwitch.h"
#include "update/UpdateTransfer.h"
#include "update/UpgradeRun.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QThread;

// The console's auto-upgrader as its main window configures it: the
// information file's address given at login, releases compared by number,
// this build's update number, the two messages, no wizard.
class TacAutoUpgrader;
TacAutoUpgrader* CreateConsoleUpgrader(QObject* owner);

// The console's auto-upgrader. It asks the update server for the information
// file (InfoFileURL), compares the newest release's update number with its
// own (VersionNumber), and on request fetches the release's files one after
// the other on a transfer thread, checks each against the maker's signed
// information file, and puts the new release in place of the running one;
// the console then restarts as the new release.
//
// Events (assigned and detached by the update notice) run on the
// user-interface thread while the transfer waits for them. An exception
// thrown by one is swallowed; the transfer goes on.
class TacAutoUpgrader : public QObject, private TUpgradeUi
{
    Q_OBJECT
    Q_PROPERTY(QString InfoFileURL READ InfoFileURL WRITE setInfoFileURL)
    Q_PROPERTY(QString VersionNumber READ VersionNumber WRITE setVersionNumber)

public:
    // Releases are compared by update number; comparing by date is not
    // built (it offers no update).
    enum TVersionControl { byDate, byNumber };
    // The upgrader's own messages that may be switched on: a lost connection,
    // and a listed file that cannot be fetched (with the question whether to
    // go on). It never asks before upgrading and says nothing when the server
    // or the information file cannot be reached or there is no update.
    enum TUpgraderMessage { mConnLost = 0x1, mLostFile = 0x2 };
    using TUpgraderMessages = int;

    enum TUpgradeResult {
        NoUpdate = TUpgradeRun::NoUpdate,
        OpenedInBrowser = TUpgradeRun::OpenedInBrowser,
        Stopped = TUpgradeRun::Stopped,
        NotApplied = TUpgradeRun::NotApplied,
        Installed = TUpgradeRun::Installed
    };

    explicit TacAutoUpgrader(QObject* parent = nullptr);
    ~TacAutoUpgrader() override;

    QString InfoFileURL() const { return m_infoFileUrl; }
    void setInfoFileURL(const QString& url) { m_infoFileUrl = url; }
    TVersionControl VersionControl() const { return m_versionControl; }
    void setVersionControl(TVersionControl v) { m_versionControl = v; }
    QString VersionNumber() const { return m_versionNumber; }
    void setVersionNumber(const QString& n) { m_versionNumber = n; }
    TUpgraderMessages ShowMessages() const { return m_showMessages; }
    void setShowMessages(TUpgraderMessages m) { m_showMessages = m; }
    // No wizard window is built; the update notice takes its place.
    bool WizardEnabled() const { return m_wizardEnabled; }
    void setWizardEnabled(bool on) { m_wizardEnabled = on; }
    // The files configured with the component itself (none in the console).
    QStringList InfoFileFiles() const { return m_infoFileFiles; }

    // Check-only: fetches the information file, waiting while the window
    // goes on handling events (bounded by checkTimeout), and returns true when
    // a newer, authentic release that lists at least one file is offered.
    // Says nothing to the installer whatever happens.
    bool CheckUpdate();

    // Starts the upgrade on the transfer thread and returns at once.
    void Upgrade();
    bool isUpgrading() const { return m_thread != nullptr; }

    // Where the update notice unpacks a package: the new release's tree, laid
    // out as the console's folder; it goes into place with the other files.
    QString UnpackFolder() const;
    // The last message the current or last upgrade showed; empty when it
    // said nothing (an information file that could not be had, a release
    // handed to the browser).
    QString LastMessage() const { return m_lastMessage; }

    // --- events ---
    std::function<void(const QString& fileUrl)> OnFileStart;
    std::function<void(int elapsedSeconds, int remainingSeconds, int filePercent, int totalPercent,
                       qint64 bytesPerSecond)>
        OnProgress;
    // Returns false when the file (a package) could not be used.
    std::function<bool(const QString& localName)> OnFileDone;

    // --- where the console lives (defaults: the running executable) ---
    QString InstallFolder() const { return m_installFolder; }
    // Also finishes or undoes a switch to a new release that was under way there.
    void setInstallFolder(const QString& folder);
    QString ExecutablePath() const { return m_executablePath; }
    void setExecutablePath(const QString& path) { m_executablePath = path; }

    // How the console restarts as the new release: closes its windows and
    // starts the program in place of this process. Tests observe it instead.
    using Restarter = std::function<void(const QString& program, const QStringList& arguments)>;
    void setRestarter(Restarter restarter) { m_restarter = std::move(restarter); }
    // The built-in way; false when the program could not be started.
    static bool restartConsole(const QString& program, const QStringList& arguments);

    // --- settings of the transfers; tests shorten them ---
    void setTrustedKey(const QByteArray& publicKey) { m_publicKey = publicKey; }
    void setCheckTimeout(int ms) { m_checkTimeoutMs = ms; }
    void setProgressBound(const UpdateTransfer::ProgressBound& bound) { m_progressBound = bound; }
    // Test hook: interrupts the switch to the new release (see ReleaseMoveHook).
    void setMoveHook(platform::ReleaseMoveHook hook) { m_moveHook = std::move(hook); }
    // Whether the switch is handed to the switch helper that runs after the
    // console has ended (default on Windows, where a running program cannot
    // be replaced) instead of running in this process before the restart.
    bool handsOverSwitch() const { return m_handOver; }
    void setHandsOverSwitch(bool on) { m_handOver = on; }

signals:
    // After every upgrade, with a TUpgradeResult.
    void UpgradeFinished(int result);

private:
    void fileStart(const QString& url) override;
    void progress(int elapsedSeconds, int remainingSeconds, int filePercent, int totalPercent,
                  qint64 bytesPerSecond) override;
    bool fileDone(const QString& localName) override;
    int message(const QString& text, int kind) override;
    void openInBrowser(const QUrl& url) override;

    void finishUpgrade(int result);
    // handOver: the staged release is switched by the helper after this process.
    void restart(bool handOver);
    void stopTransfer();

    QString m_infoFileUrl;
    TVersionControl m_versionControl = byDate;
    QString m_versionNumber;
    TUpgraderMessages m_showMessages = 0;
    bool m_wizardEnabled = false;
    QStringList m_infoFileFiles;
    QString m_installFolder;
    QString m_executablePath;
    QByteArray m_publicKey;
    int m_checkTimeoutMs = 10000;
    UpdateTransfer::ProgressBound m_progressBound;
    bool m_checking = false;
    platform::ReleaseMoveHook m_moveHook;
#ifdef _WIN32
    bool m_handOver = true;
#else
    bool m_handOver = false;
#endif
    Restarter m_restarter;
    QString m_lastMessage;

    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
};
