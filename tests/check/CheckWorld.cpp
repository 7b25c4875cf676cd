/*
 * Sets up the check world on top of the command world. start() brings the base world up, serves a
 * server configuration document over a local HTTP test server whose HO entry names the head-office
 * fixture's SID and port, and points the site settings at it. installClean() frees the slots bound
 * to this computer, logs in and installs A0001 through the command button. context() and check()
 * run the installation check on the main window's live state, and openView() drives the check view
 * through its shown hook. The alias helpers change the local server's alias file by writing a
 * sibling file and renaming it over the original.
 */
#include "CheckWorld.h"

#include "LocalServer.h"
#include "app/U_Main.h"
#include "check/U_InstallCheck.h"
#include "localdb/AliasFile.h"
#include "support/KXServerConfig.h"
#include "support/MessageBox.h"
#include "support/SiteSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

bool CheckWorld::start()
{
    if (!CommandWorld::start()) {
        return false;
    }
    // The server string is split on ':'. The part at index 2 becomes the SID and the part at index
    // 1 becomes the port, so "a:b:c" gives PORT b and SID c. value() yields an empty string for a
    // missing part rather than failing.
    const QStringList server = ho().server().split(QLatin1Char(':'));
    m_web.serve(QStringLiteral("ServerConfig1.xml"),
                QStringLiteral("<HOST><NAMESERVER><S1>HO</S1></NAMESERVER>"
                               "<HO><DBNAME>HO</DBNAME><SID>%1</SID><IP>127.0.0.1</IP><PORT>%2</PORT></HO>"
                               "<LEDGROVE><IP>127.0.0.1</IP><PORT>80</PORT><DIR>erp</DIR></LEDGROVE>"
                               "<TALLYRA><IP>127.0.0.1</IP><PORT>80</PORT><DIR>up</DIR></TALLYRA></HOST>")
                    .arg(server.value(2), server.value(1))
                    .toUtf8());
    SiteSettings::instance().setValue(SiteSettings::ServerConfigUrl, m_web.url(QStringLiteral("ServerConfig1.xml")));
    SiteSettings::instance().setValue(SiteSettings::FallbackServerAddress, QStringLiteral("127.0.0.1"));
    ho().configureSite();
    return true;
}

bool CheckWorld::installClean()
{
    // The calls short-circuit. Login and selection run only once the slots bound to kComputer are
    // freed, and any failure ends the setup with false.
    if (!hoExec(QStringLiteral("UPDATE ECM_AUTH_CONFIRM SET OWNER_COMPUTER=NULL WHERE OWNER_COMPUTER='%1'").arg(kComputer))
        || !login() || !select(QStringLiteral("A0001"))) {
        return false;
    }
    const QStringList shown = press();
    // press() returns the texts of the boxes shown. The install counts as done only if the last
    // text ends with " 완료", so an empty list also fails.
    if (shown.isEmpty() || !shown.last().endsWith(QStringLiteral(" 완료"))) {
        std::fprintf(stderr, "install did not complete: %s\n", qPrintable(shown.join(QLatin1Char('|'))));
        return false;
    }
    // Clearing the shown boxes here means a test counts only the boxes its own steps raise.
    TMessageBox::clearShown();
    return true;
}

TCheckContext CheckWorld::context()
{
    TfmTallyraAuthService& w = window();
    TCheckContext ctx;
    ctx.computerName = w.GetLocalComputerName();
    ctx.ipAddress = w.GetLocalIPAddress();
    ctx.appVersion = w.AppVersion;
    ctx.session = w.ServerSession;
    ctx.configStatus = w.ServerConfig->LoadStatus();
    ctx.serverNo = w.ServerConfig->ServerNo();
    return ctx;
}

// A fresh context is built on each call, so the report reflects the window's session and
// configuration at that moment.
TCheckReport CheckWorld::check()
{
    return InstallCheck::Run(context());
}

void CheckWorld::openView(const std::function<void(TfmInstallCheck&)>& act)
{
    // The hook captures act by value, runs it, then accepts the view so that it closes without a
    // click.
    TfmInstallCheck::setShownHook([act](TfmInstallCheck& view) {
        act(view);
        view.accept();
    });
    window().BtnInstallCheck->click();
    // The hook is cleared once click() returns, so no later view runs act.
    TfmInstallCheck::setShownHook(nullptr);
}

QString CheckWorld::consoleDir() const
{
    return QFileInfo(iniPath()).absolutePath();
}

bool CheckWorld::rewriteAliases(const std::function<QByteArray(const QByteArray&)>& change)
{
    QFile in(LocalServer::aliasFile());
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray next = change(in.readAll());
    in.close();
    // Replaced by rename, as the server must never see the file missing.
    QFile out(LocalServer::aliasFile() + QStringLiteral(".check"));
    // A failed open or a short write returns false before the original file is touched.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(next) != next.size()) {
        return false;
    }
    out.close();
    // The permissions of the original are copied so the renamed file keeps its mode.
    QFile::setPermissions(out.fileName(), QFileInfo(LocalServer::aliasFile()).permissions());
    // stampAliasFile() runs only after rename() returns 0.
    return std::rename(QFile::encodeName(out.fileName()).constData(),
               QFile::encodeName(LocalServer::aliasFile()).constData())
        == 0
        && stampAliasFile();
}

bool CheckWorld::pointAliasAway(const QString& path)
{
    return pointAliasAt(path);
}

bool CheckWorld::removeAlias()
{
    // Each kept line is written back with CRLF, whatever its ending was before.
    return rewriteAliases([](const QByteArray& content) {
        QByteArray out;
        for (const QByteArray& line : AliasFile::splitLines(content)) {
            if (!AliasFile::definesAlias(line, "TYRA_SVR")) {
                out += line + "\r\n";
            }
        }
        return out;
    });
}

bool CheckWorld::doubleAlias()
{
    const QString db = localDatabase();
    return rewriteAliases([db](const QByteArray& content) {
        // The definition is appended to the content as read. If the file already defines TYRA_SVR,
        // it then defines it twice.
        return content + "TYRA_SVR = " + QFile::encodeName(db) + "\r\n";
    });
}
