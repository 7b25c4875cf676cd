#include "app/FontConfigWarmUp.h"
#include "app/Restart.h"
#include "app/U_Main.h"
#include "check/CheckCommand.h"
#include "support/MessageBox.h"
#include "support/QtTranslations.h"
#include "support/SiteSettings.h"
#include "support/VelUtils.h"
#include "platform/Secrets.h"
#include "platform/TerminationSignal.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#ifdef _WIN32
#include <QWinEventNotifier>
#endif

#include <cstdio>
#include <cstring>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <memory>

namespace {
// --version and --help answer without a display, as command-line tools do.
bool onlyAsksForInformation(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"--version", "-v", "--help", "-h", "--help-all", "-?"}) {
            if (std::strcmp(argv[i], option) == 0) {
                return true;
            }
        }
    }
    return false;
}

// --check runs the installation check without a window.
bool asksForCheck(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") == 0) {
            return true;
        }
    }
    return false;
}

// The check takes no other argument; anything else means it could not run (2).
int runCheck(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TallyraAuth"));
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--check") != 0) {
            std::fprintf(stderr, "--check: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    return RunInstallCheckCommand();
}

void processCommandLine(QCoreApplication& app)
{
    QCoreApplication::setApplicationName(QStringLiteral("TallyraAuth"));
    QCoreApplication::setApplicationVersion(TVelUtils().GetVersion(QCoreApplication::applicationFilePath()));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tallyra 외식 인증 설치 콘솔"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(QStringLiteral("check"),
                                        QStringLiteral("창 없이 이 컴퓨터의 설치 상태를 점검하고 보고서를 출력합니다 "
                                                       "(종료 코드 0 정상, 1 이상, 2 점검 불가).")));
    parser.process(app);
}
} // namespace

int main(int argc, char* argv[])
{
    platform::disableCoreDumps(); // a core file would hold every secret of the site settings
    if (onlyAsksForInformation(argc, argv)) {
        QCoreApplication app(argc, argv);
        processCommandLine(app); // prints and exits
        return 0;
    }
    if (asksForCheck(argc, argv)) {
        return runCheck(argc, argv);
    }

    std::thread fontConfig = startFontConfigWarmUp();
    QApplication app(argc, argv);
    if (fontConfig.joinable()) {
        fontConfig.join();
    }
    installQtTranslations(app);
    processCommandLine(app);

    QString error;
    if (!SiteSettings::instance().load(SiteSettings::defaultPath(), &error)) {
        TMessageBox::show(nullptr, error, 1);
    }

    TfmTallyraAuthService window;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
    window.show();
    // Start-up waits for head office while handling input; a window closed in
    // that time ends the program here, since the loop below would never see it.
    if (!window.isVisible()) {
        return 0;
    }

    // A request to end the program closes the window the normal way. The
    // database client may have taken the signals meanwhile; take them back.
#ifdef _WIN32
    std::unique_ptr<QWinEventNotifier> termination;
    if (void* event = platform::installTerminationEvent()) {
        termination = std::make_unique<QWinEventNotifier>(event);
        QObject::connect(termination.get(), &QWinEventNotifier::activated, &window, [&window] { window.close(); });
    }
#else
    const int terminationFd = platform::installTerminationPipe();
    std::unique_ptr<QSocketNotifier> termination;
    if (terminationFd >= 0) {
        termination = std::make_unique<QSocketNotifier>(terminationFd, QSocketNotifier::Read);
        QObject::connect(termination.get(), &QSocketNotifier::activated, &window, [&window, terminationFd] {
            char buffer[16];
            while (::read(terminationFd, buffer, sizeof buffer) > 0) {
            }
            window.close();
        });
    }
#endif
    // An installer who accepted to start again after the session closed for
    // good gets the console anew here, once the window has closed.
    return Restart::afterMessageLoop(app.exec());
}
