// Reaching head office from the login panel: at start-up, and again whenever
// the installer accepts the offer to try again, without closing the window.
// The window keeps painting and can be closed while it waits.
#include "app/U_Main.h"

#include "app/InputHold.h"
#include "app/StatusBar.h"
#include "support/KXServerConfig.h"
#include "support/MessageBox.h"
#include "support/OraSession.h"
#include "support/WaitIndicator.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>

namespace {
// Message boxes here break lines with a carriage return; the tooltip swaps it for a newline.
const QChar CR(QLatin1Char('\r'));

// Short enough for the login panel's status bar.
QString stateText(TfmTallyraAuthService::NotConnected reason)
{
    using R = TfmTallyraAuthService::NotConnected;
    // Every reason but Settings ends with the hint to connect again through the login button;
    // Settings asks for the file to be fixed first.
    const QString then = QStringLiteral(" - [로그인]으로 다시 연결");
    switch (reason) {
    case R::Settings:
        return QStringLiteral("설정 파일 오류 - 고친 뒤 [로그인]");
    case R::NoDocument:
        return QStringLiteral("서버 설정 문서를 받지 못함") + then;
    case R::NoServer:
        return QStringLiteral("설정 문서에 본사 서버 없음") + then;
    case R::Refused:
        return QStringLiteral("본사 서버가 접속 거부") + then;
    case R::NoAnswer:
        return QStringLiteral("본사 서버 응답 없음") + then;
    case R::Lost:
        return QStringLiteral("본사 서버 연결 끊김") + then;
    case R::None:
        break;
    }
    return QString();
}

// What happened and what to do, for the message boxes.
QString reasonText(TfmTallyraAuthService::NotConnected reason, int timeoutMs)
{
    using R = TfmTallyraAuthService::NotConnected;
    switch (reason) {
    case R::Settings:
        return QStringLiteral("설정 파일(TallyraAuth.Ini)의 [SERVER3] 값이 올바르지 않습니다.") + CR
            + QStringLiteral("값을 고친 뒤 다시 연결해 주십시오.");
    case R::NoDocument:
        return QStringLiteral("서버 설정 문서를 받지 못했습니다.") + CR
            + QStringLiteral("이 컴퓨터의 네트워크(인터넷) 연결을 확인한 뒤 다시 연결해 주십시오.");
    case R::NoServer:
        return QStringLiteral("서버 설정 문서에 접속할 본사 서버가 없습니다.") + CR
            + QStringLiteral("잠시 후 다시 연결하고, 계속되면 관할센터에 문의해 주십시오.");
    case R::Refused:
        return QStringLiteral("본사 서버가 접속을 거부하였습니다.") + CR
            + QStringLiteral("잠시 후 다시 연결하고, 계속되면 관할센터에 문의해 주십시오.");
    case R::NoAnswer:
        // The timeout is shown in whole seconds, at least 1: 2500 ms reads as 2, and 400 ms as 1.
        return QStringLiteral("본사 서버가 %1초 안에 응답하지 않았습니다.").arg(qMax(1, timeoutMs / 1000)) + CR
            + QStringLiteral("네트워크 상태를 확인한 뒤 다시 연결해 주십시오.");
    case R::Lost:
        return QStringLiteral("본사 서버와의 연결이 끊어졌습니다.") + CR
            + QStringLiteral("다시 연결한 뒤 로그인해 주십시오.");
    case R::None:
        break;
    }
    return QString();
}
} // namespace

// Turns the driver's error into one sentence for the installer. A call that reached its time
// bound, or codes 12170, 3135 and 3136, read as no answer within the timeout. A code that is not a
// number reads as a plain failure to connect, and a fatal error reads as a lost connection. A few
// known codes get their own sentence; any other keeps its number.
QString TfmTallyraAuthService::headOfficeErrorDetail(const QSqlError& error) const
{
    const int seconds = qMax(1, m_serverTimeoutMs / 1000);
    bool numbered = false;
    // The native code is text: " 12541" is trimmed and parsed to 12541, while an empty or
    // non-numeric code leaves numbered false.
    const int code = error.nativeErrorCode().trimmed().toInt(&numbered);
    if (ServerSession->lastCallReachedBound() || (numbered && (code == 12170 || code == 3135 || code == 3136))) {
        return QStringLiteral("본사 서버가 %1초 동안 응답하지 않았습니다.").arg(seconds);
    }
    if (!numbered) {
        return QStringLiteral("본사 서버에 연결하지 못했습니다.");
    }
    if (ServerSession->isFatal(error)) {
        // The installer needs no Oracle number for a lost connection.
        return QStringLiteral("본사 서버와의 연결이 끊어졌습니다.");
    }
    switch (code) {
    case 12541:
        return QStringLiteral("본사 서버의 접속 포트에서 응답하는 프로그램이 없습니다. (오류 번호 12541)");
    case 12505:
    case 12514:
        return QStringLiteral("본사 서버가 요청한 데이터베이스를 알지 못합니다. (오류 번호 %1)").arg(code);
    case 1017:
        return QStringLiteral("본사 서버가 콘솔의 접속 계정을 거절하였습니다. (오류 번호 1017)");
    case 12545:
        return QStringLiteral("본사 서버의 주소를 찾을 수 없습니다. (오류 번호 12545)");
    case 12154:
        return QStringLiteral("본사 서버의 주소가 올바르지 않습니다. (오류 번호 12154)");
    case 1013:
        return QStringLiteral("연결을 취소하였습니다.");
    default:
        return QStringLiteral("본사 서버에 연결하지 못했습니다. (오류 번호 %1)").arg(code);
    }
}

QString TfmTallyraAuthService::notConnectedText() const
{
    return reasonText(m_notConnected, m_serverTimeoutMs);
}

void TfmTallyraAuthService::setNotConnected(NotConnected reason, const QString& detail)
{
    // Keeps the reason and the detail for a later OfferReconnect, and shows the reason in the
    // status bar and as the tooltip; None clears both.
    m_notConnected = reason;
    m_notConnectedDetail = detail;
    bsSkinStatusBar1->setStateText(stateText(reason));
    StatusMessagePanel->setToolTip(reason == NotConnected::None
                                       ? QString()
                                       : reasonText(reason, m_serverTimeoutMs).replace(CR, QLatin1Char('\n')));
}

// Clears the last reason and holds input while the server document is fetched and the connection
// is made, then returns whether it connected. The wait runs the event loop, so m_closed is checked
// after each step: a window closed meanwhile neither connects nor gets a reason.
bool TfmTallyraAuthService::connectHeadOffice()
{
    setNotConnected(NotConnected::None, QString());
    const TWaitIndicator wait(QStringLiteral("본사 서버에 연결하는 중입니다..."));
    // What the installer types meanwhile is kept; a click or key that would
    // start other work waits until head office answered.
    m_inputHold->setAllowed([this](QObject* target, QEvent* event) {
        // Only the two login boxes may take input; Return and Enter are held there as well, since
        // they would start the login.
        if (target != EditID && target != EditPassword) {
            return false;
        }
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            return key != Qt::Key_Return && key != Qt::Key_Enter;
        }
        return true;
    });
    m_inputHold->hold(true);
    // Cleared before the attempt, so only a settings failure seen during this attempt picks
    // Settings over NoDocument below.
    m_settingsError = false;
    bool connected = false;
    if (PrepareServerSession(1)) {
        // A window closed while the document came gets no connection behind it.
        connected = !m_closed && ConnectServer();
    } else if (!m_closed) {
        setNotConnected(m_settingsError ? NotConnected::Settings : NotConnected::NoDocument, QString());
    }
    m_inputHold->hold(false);
    m_inputHold->setAllowed(nullptr);
    return connected;
}

int TfmTallyraAuthService::OfferReconnect()
{
    if (m_reconnectOffered) {
        return TMessageBox::Cancel; // one offer at a time
    }
    // Blocks a second offer while this box, which runs the event loop, is open; the flag is
    // cleared whatever the answer.
    m_reconnectOffered = true;
    const QString reason = notConnectedText();
    const QString text = QStringLiteral("서버가 연결되지 않았습니다.") + CR + (reason.isEmpty() ? QString() : reason + CR)
        + CR + QStringLiteral("지금 다시 연결하시겠습니까?");
    const int answer = ShowMessageBox(text, 2, m_notConnectedDetail);
    // Only an answer of 1 reconnects; any other answer just ends the offer.
    if (answer == 1) {
        ReconnectServer();
    }
    m_reconnectOffered = false;
    return answer;
}

bool TfmTallyraAuthService::ReconnectServer()
{
    // A session still waiting on head office, or a closed window, gets no new attempt; false then
    // means nothing was tried.
    if (ServerSession->waiting() || m_closed) {
        return false;
    }
    return connectHeadOffice();
}
