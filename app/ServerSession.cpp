// The main window's head-office session: prepared from the server configuration
// document and the settings file, opened at start-up; before a login the
// installer may try again (see HeadOfficeReach.cpp), after it never reopened.
#include "app/U_Main.h"

#include "records/RecordsController.h"
#include "support/KXServerConfig.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"
#include "support/U_IniInfo.h"

#include <QLabel>
#include <QSqlError>
#include <QTimer>

namespace {
const QString kServer3 = QStringLiteral("SERVER3");

QString serverText(const QString& ip, int port, const QString& sid)
{
    return ip + QLatin1Char(':') + QString::number(port) + QLatin1Char(':') + sid;
}

const QChar CR(QLatin1Char('\r'));
} // namespace

bool TfmTallyraAuthService::FetchServerConfig()
{
    ServerConfig->setServerConfigUrl(SiteSettings::instance().value(SiteSettings::ServerConfigUrl));
    ServerConfig->setFallbackServerAddress(SiteSettings::instance().value(SiteSettings::FallbackServerAddress));
    return ::FetchServerConfig(*ServerConfig);
}

bool TfmTallyraAuthService::PrepareServerSession(int preferredServer)
{
    ServerConfig->setServerNo(0);

    QString ip, port, sid;
    IniInfo->ReadString(kServer3, QStringLiteral("IP"), ip, QStringLiteral("0.0.0.0"));
    ServerConfig->setNameServer3_IP(ip);
    IniInfo->ReadString(kServer3, QStringLiteral("PORT"), port, QStringLiteral("0"));
    bool isNumber = false;
    const int portNumber = port.trimmed().toInt(&isNumber, 10);
    if (!isNumber) {
        // A hand-edited settings file; start-up stops here without a connection.
        m_settingsError = true;
        ShowMessageBox(QStringLiteral("설정 파일(TallyraAuth.Ini)의 [SERVER3] PORT 값 '%1'은(는) 숫자가 아닙니다.")
                           .arg(port),
                       1);
        return false;
    }
    ServerConfig->setNameServer3_Port(portNumber);
    IniInfo->ReadString(kServer3, QStringLiteral("SID"), sid, QString());
    ServerConfig->setNameServer3_Sid(sid);

    const bool loaded = FetchServerConfig();
    if (loaded) {
        ServerConfig->setServerNo(preferredServer);
    }

    const SiteSettings& site = SiteSettings::instance();
    ServerSession->setDriverName(site.value(SiteSettings::HeadOfficeDriver).isEmpty()
                                     ? QStringLiteral("QOCI")
                                     : site.value(SiteSettings::HeadOfficeDriver));
    ServerSession->setUsername(site.value(SiteSettings::HeadOfficeUser));
    ServerSession->setPassword(site.value(SiteSettings::HeadOfficePassword));

    switch (ServerConfig->ServerNo()) {
    case 2:
        ServerSession->setServer(serverText(ServerConfig->NameServer2_IP(), ServerConfig->NameServer2_Port(),
                                            ServerConfig->NameServer2_Sid()));
        break;
    case 3:
        ServerSession->setServer(serverText(ServerConfig->NameServer3_IP(), ServerConfig->NameServer3_Port(),
                                            ServerConfig->NameServer3_Sid()));
        break;
    default:
        ServerSession->setServer(serverText(ServerConfig->NameServer1_IP(), ServerConfig->NameServer1_Port(),
                                            ServerConfig->NameServer1_Sid()));
        break;
    }
    return loaded;
}

bool TfmTallyraAuthService::ConnectServer()
{
    DisconnectServer();
    switch (ServerConfig->ServerNo()) {
    case 1:
        if (ServerConfig->NameServer1_Sid().trimmed().isEmpty()) {
            FetchServerConfig();
            setNotConnected(NotConnected::NoServer, QString());
            return false;
        }
        ServerSession->setServer(serverText(ServerConfig->NameServer1_IP(), ServerConfig->NameServer1_Port(),
                                            ServerConfig->NameServer1_Sid()));
        break;
    case 2:
        if (ServerConfig->NameServer2_Sid().trimmed().isEmpty()) {
            FetchServerConfig();
            setNotConnected(NotConnected::NoServer, QString());
            return false;
        }
        ServerSession->setServer(serverText(ServerConfig->NameServer2_IP(), ServerConfig->NameServer2_Port(),
                                            ServerConfig->NameServer2_Sid()));
        break;
    case 3:
        if (ServerConfig->NameServer3_Sid().trimmed().isEmpty()) {
            setNotConnected(NotConnected::NoServer, QString());
            return false;
        }
        ServerSession->setServer(serverText(ServerConfig->NameServer3_IP(), ServerConfig->NameServer3_Port(),
                                            ServerConfig->NameServer3_Sid()));
        break;
    default:
        setNotConnected(NotConnected::NoDocument, QString());
        return false;
    }
    ServerSession->setConnectionTimeout(m_serverTimeoutMs);
    if (ServerSession->Connect()) {
        setNotConnected(NotConnected::None, QString());
        return true;
    }
    if (m_closed) {
        return false; // closed during the wait: nothing more to say
    }
    const QString detail = headOfficeErrorDetail(ServerSession->lastError());
    setNotConnected(ServerSession->lastCallReachedBound() ? NotConnected::NoAnswer : NotConnected::Refused, detail);
    ShowMessageBox(QStringLiteral("서버 접속에 실패하였습니다.") + CR + notConnectedText(), 1, detail);
    return false;
}

void TfmTallyraAuthService::DisconnectServer()
{
    ServerSession->Disconnect();
}

bool TfmTallyraAuthService::IsServerActive(bool showMessage)
{
    const bool connected = ServerSession->Connected();
    if (!connected && showMessage) {
        if (m_sessionEnd != SessionEnd::None) {
            // A session that was open and closed for good: say why, and offer
            // the restart it takes.
            ShowSessionEndNotice();
        } else if (!LoggedIn) {
            // Before a login nothing is lost by trying again at once.
            OfferReconnect();
            return ServerSession->Connected();
        } else {
            ShowMessageBox(QStringLiteral("서버가 연결되지 않았습니다."), 1);
        }
    }
    return connected;
}

void TfmTallyraAuthService::ServerSessionAfterConnect()
{
    if (ServerConfig->ServerNo() == 3) {
        IniInfo->WriteString(kServer3, QStringLiteral("IP"), ServerConfig->NameServer3_IP());
        IniInfo->WriteString(kServer3, QStringLiteral("PORT"), QString::number(ServerConfig->NameServer3_Port()));
        IniInfo->WriteString(kServer3, QStringLiteral("SID"), ServerConfig->NameServer3_Sid());
    }
    ServerStatusPanel1->setText(QStringLiteral("서버 ON"));
    setNotConnected(NotConnected::None, QString());
    Records->setHeadOfficeControlsEnabled(true);
}

void TfmTallyraAuthService::ServerSessionAfterDisconnect()
{
    ServerStatusPanel1->setText(QStringLiteral("서버 OFF"));
    ClearRecordDetails(true);
    Records->setHeadOfficeControlsEnabled(false);
}

void TfmTallyraAuthService::ServerSessionError(const QSqlError& error)
{
    if (ServerSession->isFatal(error)) {
        // The connection is gone: close what is left of it and clear the window,
        // even when the close itself found nothing open.
        DisconnectServer();
        ServerSessionAfterDisconnect();
        const bool installerThere = !m_closing && !m_closed;
        if (!LoggedIn) {
            if (!installerThere) {
                return;
            }
            // On the login panel: said in the status bar, and the offer to
            // connect again comes once the call that met the loss has unwound.
            setNotConnected(ServerSession->lastCallReachedBound() ? NotConnected::NoAnswer : NotConnected::Lost,
                            headOfficeErrorDetail(error));
            QTimer::singleShot(0, this, [this] {
                if (!m_closed && isVisible() && !LoggedIn && !ServerSession->Connected()) {
                    OfferReconnect();
                }
            });
            return;
        }
        // Said once, in the console's words, while the installer is there: not
        // during the close, and not after an auto-close, which has its own.
        if (m_sessionEnd == SessionEnd::None) {
            endSession(SessionEnd::ConnectionLost, headOfficeErrorDetail(error));
            if (installerThere) {
                ShowSessionEndNotice();
            }
        }
    }
}
