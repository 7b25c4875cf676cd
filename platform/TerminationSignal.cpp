#include "platform/TerminationSignal.h"

#ifdef _WIN32

namespace platform {
int installTerminationPipe()
{
    return -1;
}

void reclaimTerminationSignals()
{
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
