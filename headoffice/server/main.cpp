// tallyra-headoffice: the head-office stand-in server.
//
//   tallyra-headoffice --config FILE [--failure TOKEN]... [--exit-with-parent]
//       serves the world named in FILE (see StandInSettings.h) until SIGTERM/SIGINT
//       (or, with --exit-with-parent, until the process that started it ends).
//   tallyra-headoffice --init-demo DIR [--computer NAME] [--large-slots N]
//       creates the demo world in DIR (with N more generated slots for
//       benchmarks) and exits.

#include "headoffice/server/DemoWorld.h"
#include "headoffice/server/StandInServer.h"
#include "headoffice/server/StandInSettings.h"
#include "headoffice/server/WorldManifest.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <QFile>

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

// Once asked to stop, the server is gone within this time, whatever it was doing.
constexpr unsigned StopBoundSeconds = 8;

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
    // The orderly stop ends every connection within a few seconds; should it
    // not, the alarm's default action ends the process.
    ::alarm(StopBoundSeconds);
}

// The world holds installer and ERP passwords: nothing the server writes is
// for other users, and no core file may carry them.
void keepSecretsIn()
{
    ::umask(077);
    ::prctl(PR_SET_DUMPABLE, 0);
    const rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

// A large block (a big answer, a sort's run) is mapped for itself and goes
// back to the system when it is freed. glibc would otherwise raise the
// threshold after each such block and serve the next ones from its heap,
// which it keeps: one hostile statement's memory would stay with the process.
void returnLargeBlocks()
{
    ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
}

// A world made by an earlier version (or by hand) may be readable by others.
void restrictWorldFiles(const headoffice::StoreConfig& store)
{
    QStringList files{store.mainDatabase};
    for (const QString& f : store.links) {
        files << f;
    }
    for (const QString& f : std::as_const(files)) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            const QString path = f + QLatin1String(suffix);
            if (QFile::exists(path)) {
                ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR);
            }
        }
    }
}

void quitOnSignals(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

// A test that starts the server and dies must not leave it behind: the kernel
// sends SIGTERM when the parent ends. False when the parent is already gone.
bool exitWithParent()
{
    const pid_t parent = ::getppid();
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
        return false;
    }
    return ::getppid() == parent;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "tallyra-headoffice: %s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    keepSecretsIn();
    returnLargeBlocks();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tallyra-headoffice"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Head-office stand-in server"));
    parser.addHelpOption();
    const QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("Configuration file (owner-only)."),
                                          QStringLiteral("file"));
    const QCommandLineOption failureOption(QStringLiteral("failure"),
                                           QStringLiteral("Failure-plan token, repeatable (refuse, stall, drop-at=N, "
                                                          "drop-on=RE, stall-on=RE, fail-on=RE, fail-code=N, fail-text=T)."),
                                           QStringLiteral("token"));
    const QCommandLineOption initOption(QStringLiteral("init-demo"), QStringLiteral("Create the demo world in a folder and exit."),
                                        QStringLiteral("dir"));
    const QCommandLineOption computerOption(QStringLiteral("computer"),
                                            QStringLiteral("Computer name the demo binds its slots to."),
                                            QStringLiteral("name"));
    const QCommandLineOption largeOption(QStringLiteral("large-slots"),
                                         QStringLiteral("With --init-demo: add this many generated slots (benchmarks)."),
                                         QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption parentOption(QStringLiteral("exit-with-parent"),
                                          QStringLiteral("Stop when the process that started the server ends (tests)."));
    parser.addOptions({configOption, failureOption, initOption, computerOption, largeOption, parentOption});
    parser.process(app);

    if (parser.isSet(initOption)) {
        QString error;
        const QString dir = parser.value(initOption);
        bool ok = false;
        const int largeSlots = parser.value(largeOption).toInt(&ok);
        if (!ok || largeSlots < 0) {
            return fail(QStringLiteral("--large-slots wants a number"));
        }
        if (!headoffice::createDemoWorldIn(dir, parser.value(computerOption), largeSlots, &error)) {
            return fail(error);
        }
        std::printf("demo world created in %s\n", qPrintable(dir));
        return 0;
    }

    if (!parser.isSet(configOption)) {
        return fail(QStringLiteral("--config FILE or --init-demo DIR is required (see --help)"));
    }
    headoffice::StandInSettings settings;
    QString error;
    if (!settings.load(parser.value(configOption), &error)) {
        return fail(error);
    }
    headoffice::StandInOptions options;
    options.address = QHostAddress(settings.address);
    options.port = settings.port;
    options.sid = settings.sid;
    options.account = settings.account;
    options.password = settings.password;
    options.webRoot = settings.webRoot;
    options.webPort = settings.webPort;
    options.updatePort = settings.updatePort;
    options.failures = parser.values(failureOption);
    options.controlSocket = settings.controlSocket;
    if (settings.webPort == 0) {
        options.webRoot.clear();
    }
    if (!headoffice::loadWorldManifest(settings.world, &options.store, &error)) {
        return fail(error);
    }
    restrictWorldFiles(options.store);
    if (settings.statementLimitMs > 0) {
        options.limits.statementMs = settings.statementLimitMs;
    }
    if (settings.lockWaitMs > 0) {
        options.limits.lockWaitMs = settings.lockWaitMs;
    }

    quitOnSignals(app);
    if (parser.isSet(parentOption) && !exitWithParent()) {
        return fail(QStringLiteral("the starting process has already ended"));
    }
    headoffice::StandInServer server;
    if (!server.start(options, &error)) {
        return fail(error);
    }
    std::printf("head-office stand-in: database %s:%u SID %s", qPrintable(settings.address), server.databasePort(),
                qPrintable(settings.sid));
    if (server.webPort() != 0) {
        std::printf(", web root http://%s:%u/", qPrintable(settings.address), server.webPort());
    }
    std::printf("\n");
    std::fflush(stdout);
    const int rc = app.exec();
    server.stop();
    return rc;
}
