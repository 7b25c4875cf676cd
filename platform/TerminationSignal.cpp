#include "platform/TerminationSignal.h"

#ifdef _WIN32

#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

namespace platform {
namespace {
HANDLE g_event = nullptr;

// Runs on a thread the system starts for the event.
BOOL WINAPI onControl(DWORD type)
{
    SetEvent(g_event);
    switch (type) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Returning would let the system end the process at once. The wait
        // ends with the process (when main returns) or at the system's limit.
        Sleep(INFINITE);
        break;
    default:
        break;
    }
    return TRUE; // handled: the program ends the normal way
}
} // namespace

int installTerminationPipe()
{
    return -1;
}

void* installTerminationEvent()
{
    if (!g_event) {
        g_event = CreateEventW(nullptr, FALSE, FALSE, nullptr); // auto-reset: one wake a request
        if (!g_event)
            return nullptr;
    }
    // Removed first, so a second call does not register it twice.
    SetConsoleCtrlHandler(onControl, FALSE);
    if (!SetConsoleCtrlHandler(onControl, TRUE))
        return nullptr;
    return g_event;
}

void reclaimTerminationSignals()
{
    // The handler registered last is asked first; a library's handler that
    // answers "handled" would keep ours from ever seeing the event.
    if (g_event)
        installTerminationEvent();
}
} // namespace platform

#else

#include <csignal>
#include <initializer_list>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {
int g_pipe[2] = {-1, -1};

void onSignal(int signalNumber)
{
    const char byte = static_cast<char>(signalNumber);
    // Only async-signal-safe calls here.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}
} // namespace

int installTerminationPipe()
{
    if (g_pipe[0] < 0) {
        if (::pipe(g_pipe) != 0) {
            g_pipe[0] = g_pipe[1] = -1;
            return -1;
        }
        for (int fd : g_pipe) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signalNumber, &action, nullptr);
    }
    return g_pipe[0];
}

void reclaimTerminationSignals()
{
    if (g_pipe[0] >= 0) {
        installTerminationPipe();
    }
}

} // namespace platform

#endif
