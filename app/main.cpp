#include "app/CommandLine.h"
#include "app/FontConfigWarmUp.h"
#include "app/Restart.h"
#include "app/U_Main.h"
#include "check/CheckCommand.h"
#include "support/MessageBox.h"
#include "support/QtTranslations.h"
#include "support/SiteSettings.h"
#include "support/VelUtils.h"
#include "platform/ProcessRestart.h"
#include "platform/ReleaseHandOver.h"
#include "platform/Secrets.h"
#include "platform/TerminationSignal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#ifdef _WIN32
#include <QWinEventNotifier>
#endif

#include <cstdio>
#include <filesystem>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <memory>

namespace {
void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Options that need no window: help, version and the installation check. They
// run on a core application, so they work where there is no display.
int runWithoutWindow(int argc, char* argv[], CommandLine::Action action)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TallyraAuth"));
    switch (action) {
    case CommandLine::Action::Help:
        print(stdout, CommandLine::helpText());
        return 0;
    case CommandLine::Action::Version:
        print(stdout, QStringLiteral("TallyraAuth ")
                          + TVelUtils().GetVersion(QCoreApplication::applicationFilePath()) + QLatin1Char('\n'));
        return 0;
    default:
        return RunInstallCheckCommand();
    }
}
} // namespace

int main(int argc, char* argv[])
{
    platform::disableCoreDumps(); // a core file would hold every secret of the site settings
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const CommandLine line = CommandLine::parse(arguments);
    if (line.action == CommandLine::Action::Error) {
        print(stderr, CommandLine::errorText(line.error));
        return 2;
    }
    if (line.action != CommandLine::Action::Window) {
        return runWithoutWindow(argc, argv, line.action);
    }

#ifdef _WIN32
    // A switch to a new release that was cut off is put right by the switch
    // helper once this process has ended: its roll-back may have to replace
    // this very program or a library it has loaded, which Windows forbids
    // while they are in use. The helper starts the console again.
    {
        const std::string path = platform::currentProgramPath();
        const std::u8string folder =
            std::filesystem::path(std::u8string(path.begin(), path.end())).parent_path().generic_u8string();
        if (platform::handOverInterruptedSwitch(std::string(folder.begin(), folder.end()), platform::ownArguments())) {
            return 0;
        }
    }
#endif
    std::thread fontConfig = startFontConfigWarmUp();
    QApplication app(argc, argv);
    if (fontConfig.joinable()) {
        fontConfig.join();
    }
    QCoreApplication::setApplicationName(QStringLiteral("TallyraAuth"));
    installQtTranslations(app);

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
