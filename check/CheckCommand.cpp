/*
 * Runs the installation check without a window. It loads the site settings, gathers the computer's
 * name, address and console version, and reaches head office the way start-up does. It then passes
 * all of this to InstallCheck::Run in one TCheckContext and prints the report. connectHeadOffice
 * only records a failure in the context and never stops the run, so a report is still produced
 * when head office is out of reach. Exit code 2 comes from a settings load failure or any escaping
 * std::exception; otherwise the code is the report's own.
 */
#include "check/CheckCommand.h"

#include "check/InstallCheck.h"
#include "commands/KXRegEdit.h"
#include "platform/ConsoleOutput.h"
#include "support/KXServerConfig.h"
#include "support/OraSession.h"
#include "support/SiteSettings.h"
#include "support/VelComputerInfo.h"
#include "support/VelUtils.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace {

// A check should not hang on an unreachable head office as long as the console may.
constexpr int kHeadOfficeBoundMs = 10000;

// Writes the UTF-8 bytes unchanged, to match the UTF-8 console output switched on at the start of
// RunInstallCheckCommand, and flushes after every call.
void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Head office as the console reaches it at start-up: the configuration
// document first, then the first name server it names.
void connectHeadOffice(TKXServerConfig& config, TOraSession& session, TCheckContext& ctx)
{
    const SiteSettings& site = SiteSettings::instance();
    config.setServerConfigUrl(site.value(SiteSettings::ServerConfigUrl));
    config.setFallbackServerAddress(site.value(SiteSettings::FallbackServerAddress));
    config.setTransferTimeout(kHeadOfficeBoundMs);
    FetchServerConfig(config);
    ctx.configStatus = config.LoadStatus();
    // A document that did not load, or names no SID for the first name server, stops here with a
    // fixed message. serverNo is then never set and the session is never connected, but the check
    // still runs.
    if (ctx.configStatus != TKXServerConfig::Loaded || config.NameServer1_Sid().trimmed().isEmpty()) {
        ctx.sessionError = QStringLiteral("서버 구성 문서가 없어 본사에 연결하지 않았습니다.");
        return;
    }
    ctx.serverNo = 1;
    const QString driver = site.value(SiteSettings::HeadOfficeDriver);
    // An empty driver setting falls back to QOCI, Qt's Oracle driver.
    session.setDriverName(driver.isEmpty() ? QStringLiteral("QOCI") : driver);
    session.setUsername(site.value(SiteSettings::HeadOfficeUser));
    session.setPassword(site.value(SiteSettings::HeadOfficePassword));
    session.setServer(QStringLiteral("%1:%2:%3")
                          .arg(config.NameServer1_IP())
                          .arg(config.NameServer1_Port())
                          .arg(config.NameServer1_Sid()));
    session.setConnectionTimeout(kHeadOfficeBoundMs);
    // Only the error text is kept; the unconnected session is still handed to the check below.
    if (!session.Connect()) {
        ctx.sessionError = SqlErrorText(session.lastError());
    }
}

} // namespace

int RunInstallCheckCommand()
{
    platform::useUtf8ConsoleOutput();
    try {
        QString error;
        if (!SiteSettings::instance().load(SiteSettings::defaultPath(), &error)) {
            // Carriage returns in the settings error become line feeds so that each part prints on
            // its own console line.
            print(stderr, QStringLiteral("설치 점검을 실행하지 못했습니다.\n") + error.replace(QLatin1Char('\r'), QLatin1Char('\n'))
                              + QLatin1Char('\n'));
            return 2;
        }
        // The registry root is set before anything in the check reads store keys.
        TKXRegEdit::useStoreRoot(TKXRegEdit::defaultStoreRoot());

        TCheckContext ctx;
        TVelComputerInfo identity;
        ctx.computerName = identity.GetComputerName();
        try {
            ctx.ipAddress = identity.GetIPAddress();
        } catch (const std::exception&) {
            // Only an inserted POS row would carry it; the check itself goes on.
        }
        ctx.appVersion = TVelUtils().GetVersion(QCoreApplication::applicationFilePath());

        TKXServerConfig config;
        TOraSession session(QStringLiteral("InstallCheckSession"));
        connectHeadOffice(config, session, ctx);
        // ctx.session points at this stack object, so it stays valid only while InstallCheck::Run
        // uses it within this function.
        ctx.session = &session;

        const TCheckReport report = InstallCheck::Run(ctx);
        // The session is closed once the report is built and before it is printed.
        session.Disconnect();
        print(stdout, report.text());
        return report.exitCode();
    } catch (const std::exception& e) {
        print(stderr, QStringLiteral("설치 점검을 실행하지 못했습니다: ") + QString::fromLocal8Bit(e.what()) + QLatin1Char('\n'));
        return 2;
    }
}
