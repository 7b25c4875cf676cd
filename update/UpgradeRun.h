#pragma once

#include "platform/ReleaseSwitch.h"
#include "update/UpdateTransfer.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

class QObject;

// What an upgrade hands to the user-interface thread. Each call runs there
// while the transfer thread waits for it.
class TUpgradeUi
{
public:
    virtual ~TUpgradeUi() = default;
    virtual void fileStart(const QString& url) = 0;
    virtual void progress(int elapsedSeconds, int remainingSeconds, int filePercent, int totalPercent,
                          qint64 bytesPerSecond) = 0;
    // The file has arrived and passed its check. False when the handler could
    // not unpack it (a package).
    virtual bool fileDone(const QString& localName) = 0;
    virtual int message(const QString& text, int kind) = 0;
    virtual void openInBrowser(const QUrl& url) = 0;
};

// One upgrade, run on the transfer thread: the information file again, then
// each listed file in turn (fetched, checked, handed over, kept in the new
// release's tree), then the switch to the new release.
class TUpgradeRun
{
public:
    enum Result {
        NoUpdate,        // nothing (newer, authentic) to fetch; nothing said
        OpenedInBrowser, // "#method" 2: the address went to the browser
        Stopped,         // stopped with a message; nothing installed
        NotApplied,      // every file handled, but the release was not put in place
        Installed        // the new release is in place (or, handed over, staged
                         // with the switch helper ready); the console restarts
    };

    struct Settings
    {
        QUrl infoUrl;
        QString versionNumber;
        QByteArray publicKey;
        QString installFolder;
        int infoTimeoutMs = 10000;
        UpdateTransfer::ProgressBound progressBound;
        bool tellConnectionLost = true;
        bool askLostFile = true;
        platform::ReleaseMoveHook moveHook;
        // The switch is left to the helper that runs once the console has
        // ended (platform/ReleaseHandOver.h): Windows, where a running
        // program cannot be replaced.
        bool handOver = false;
    };

    // `context` lives on the user-interface thread and carries the calls
    // there; `ui` and `cancel` live as long as it, and `ui` is called only
    // there. Once `cancel` is set the run stops at its next step without
    // waiting for the interface.
    TUpgradeRun(Settings settings, QObject* context, TUpgradeUi* ui, const std::atomic<bool>& cancel);

    Result run();

private:
    bool onUi(const std::function<void()>& call);
    void postToUi(std::function<void()> call);
    int tell(const QString& text, int kind = 1);
    Result discard(Result result);

    Settings m_settings;
    QObject* m_context;
    TUpgradeUi* m_ui;
    const std::atomic<bool>& m_cancel;
    QString m_work;
};
