// A head-office session that closed for good while the window stays open: the
// connection was lost, or the auto-close ended it. The console never reconnects,
// so it says why it stopped and offers to start again.
#include "app/U_Main.h"

#include "app/StatusBar.h"
#include "records/RecordsController.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace {
const QChar CR(QLatin1Char('\r'));

QString noticeText(TfmTallyraAuthService::SessionEnd reason)
{
    const QString why = reason == TfmTallyraAuthService::SessionEnd::Inactivity
        ? QStringLiteral("10분 동안 사용하지 않아 본사 서버와의 연결을 종료하였습니다.")
        : QStringLiteral("본사 서버와의 연결이 끊어졌습니다.");
    return why + CR + QStringLiteral("프로그램을 다시 시작해야 본사 서버에 다시 연결됩니다.") + CR + CR
        + QStringLiteral("지금 다시 시작하시겠습니까?");
}

QString stateText(TfmTallyraAuthService::SessionEnd reason)
{
    return reason == TfmTallyraAuthService::SessionEnd::Inactivity
        ? QStringLiteral("10분 동안 사용하지 않아 연결 종료 - 다시 시작해 주십시오.")
        : QStringLiteral("본사 서버 연결 끊김 - 다시 시작해 주십시오.");
}

// Controls that are off cannot be pressed; a press on one still reaches this
// filter, which answers it with the notice.
class ClosedSessionPresses : public QObject
{
public:
    explicit ClosedSessionPresses(TfmTallyraAuthService* window)
        : QObject(window)
        , m_window(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* control = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonPress && control && !control->isEnabled()
            && m_window->sessionEnd() != TfmTallyraAuthService::SessionEnd::None) {
            m_window->ShowSessionEndNotice();
            return true;
        }
        return false;
    }

private:
    TfmTallyraAuthService* m_window;
};
} // namespace

void TfmTallyraAuthService::watchClosedSessionPresses()
{
    auto* presses = new ClosedSessionPresses(this);
    for (QWidget* control : Records->headOfficeControls()) {
        control->installEventFilter(presses);
    }
}

void TfmTallyraAuthService::endSession(SessionEnd reason, const QString& detail)
{
    m_sessionEnd = reason;
    m_sessionEndDetail = detail;
    Records->setHeadOfficeControlsEnabled(false);
    bsSkinStatusBar1->setStateText(stateText(reason));
}

int TfmTallyraAuthService::ShowSessionEndNotice()
{
    const int answer = ShowMessageBox(noticeText(m_sessionEnd), 2, m_sessionEndDetail);
    if (answer == 1 && !m_restartRequested) {
        m_restartRequested = true;
        // From the event loop, once the handler that met the closed session has
        // unwound: the dialogs it opened close first, then the window, the
        // normal way; the close starts the console again.
        QTimer::singleShot(0, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top != this && top->isVisible() && top->isModal()) {
                    top->close();
                }
            }
            if (!close()) {
                m_restartRequested = false;
            }
        });
    }
    return answer;
}
