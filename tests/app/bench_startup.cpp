// Benchmark (not a test): start-up of the console to its login panel mapped on
// the X display, against a bare QMainWindow mapped, in pairs of runs (the
// order alternating), so both meet the same machine.
//
//   bench_startup CONSOLE BARE [PAIRS]      under an X server (DISPLAY)
//
// Each program is started as a new process; the time runs from the start
// until the X server maps its first ordinary top-level window, which this
// program learns from the root window's structure events. The program is then
// killed. The console gets a site settings file of its own and no head office
// (nothing it does after the window is mapped is measured).
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Milliseconds from the start of `program` to its first window mapped; -1 on failure.
double timeToMapped(xcb_connection_t* x, const QByteArray& program)
{
    // Events from before this start are someone else's.
    while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
        free(e);
    }
    char* argv[] = {const_cast<char*>(program.constData()), nullptr};
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    double ms = -1;
    pollfd p{xcb_get_file_descriptor(x), POLLIN, 0};
    while (ms < 0 && t.elapsed() < 20000) {
        xcb_generic_event_t* e = xcb_poll_for_event(x);
        if (!e) {
            if (xcb_connection_has_error(x)) {
                break;
            }
            ::poll(&p, 1, 100);
            continue;
        }
        if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY
            && !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect) {
            ms = t.nsecsElapsed() / 1e6;
        }
        free(e);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup CONSOLE BARE [PAIRS]\n");
        return 2;
    }
    const QByteArray console = argv[1];
    const QByteArray bare = argv[2];
    const int pairs = argc > 3 ? qMax(1, atoi(argv[3])) : 20;

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "bench_startup: no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    // The console's own settings: present, so no message comes before the window.
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("TallyraAuth.site"));
    {
        QFile f(site);
        if (!f.open(QIODevice::WriteOnly)) {
            return 2;
        }
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write("ServerConfigUrl=http://127.0.0.1:9/ServerConfig1.xml\nFallbackServerAddress=127.0.0.1\n"
                "HeadOfficeDriver=QTALLYRAHO\nHeadOfficeUser=BENCH\nHeadOfficePassword=bench\n"
                "LocalDBAdminPassword=bench\nDefaultStorePassword=bench\n");
    }
    qputenv("TALLYRA_SITE_SETTINGS", QFile::encodeName(site));
    qputenv("TALLYRA_REGISTRY_ROOT", QFile::encodeName(dir.filePath(QStringLiteral("registry"))));
    qunsetenv("QT_QPA_PLATFORM");

    // The first runs fill the file and font caches.
    timeToMapped(x, console);
    timeToMapped(x, bare);
    QList<double> c;
    QList<double> b;
    QList<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        const bool consoleFirst = i % 2 == 0;
        const double first = timeToMapped(x, consoleFirst ? console : bare);
        const double second = timeToMapped(x, consoleFirst ? bare : console);
        const double cm = consoleFirst ? first : second;
        const double bm = consoleFirst ? second : first;
        if (cm < 0 || bm < 0) {
            std::fprintf(stderr, "bench_startup: a program did not map a window\n");
            return 2;
        }
        c << cm;
        b << bm;
        ratios << cm / bm;
    }
    xcb_disconnect(x);
    bench::printRow(QStringLiteral("start-up to the login panel mapped (a bare QMainWindow mapped)"), bench::median(c),
                    bench::median(b), "ms", QStringLiteral("<= 1.50"));
    bench::printInfo(QStringLiteral("  median of the %1 pairs' ratios").arg(pairs),
                     QStringLiteral("%1 x").arg(bench::median(ratios), 0, 'f', 2));
    return 0;
}
