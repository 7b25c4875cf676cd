// The ten-minute auto-close of the main window.
#include "app/U_Main.h"

#include "support/AwayTimer.h"

#include <QLabel>

namespace {
constexpr int CheckIntervalMs = 60000;
constexpr int IdleLimitMs = 600000;
} // namespace

void TfmTallyraAuthService::SetAutoClose(bool active)
{
    AutoSleep->setMonitorInterval(CheckIntervalMs);
    AutoSleep->setSleepInterval(IdleLimitMs);
    AutoSleep->setActive(active);
    if (active) {
        ShowAutoCloseTime(true);
    }
}

void TfmTallyraAuthService::ShowAutoCloseTime(bool full)
{
    try {
        const qint64 limit = AutoSleep->SleepInterval();
        qint64 seconds = full ? limit / 1000 : (limit - AutoSleep->idleMsecs()) / 1000;
        if (seconds < 0) {
            seconds = 0;
        }
        const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        AutoSleepPanel->setText(QStringLiteral("자동종료 : ") + two(seconds / 3600) + QLatin1Char(':')
                                + two((seconds / 60) % 60) + QLatin1Char(':') + two(seconds % 60));
    } catch (...) {
        // The countdown is cosmetic; a failure leaves the panel as it was.
    }
}

void TfmTallyraAuthService::AutoSleepActiveTimer()
{
    ShowAutoCloseTime(false);
}

void TfmTallyraAuthService::AutoSleepSleep()
{
    // Recorded first: a connection lost while the logout is written is then
    // not announced to an installer who is away; the reason stays inactivity.
    // A connection lost earlier stays the reason (the countdown runs on).
    if (m_sessionEnd == SessionEnd::None) {
        endSession(SessionEnd::Inactivity, QString());
    }
    // The logout time is written while the session is still open; closed first,
    // the journal row would stay open for ever, like one of a console that died.
    if (LoggedIn && IsServerActive(false)) {
        WriteLogoutJournal();
    }
    DisconnectServer();
    ClearRecordDetails(true);
    SetAutoClose(false);
    // The countdown is over for good; a time left standing would look frozen.
    AutoSleepPanel->setText(QStringLiteral("자동종료 : 연결 종료됨"));
}
