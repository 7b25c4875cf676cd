/*
 * Reads and writes a raw descriptor with every wait bounded by poll. waitFor retries poll when a
 * signal interrupts it, so a signal is never mistaken for a timeout; readSome and writeSome map
 * each recv or send outcome onto three states.
 */
#include "headoffice/server/SocketIo.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace headoffice::socketio {

namespace {

// 1 ready, 0 timed out, -1 failed.
int waitFor(int fd, short events, int waitMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        // After EINTR the full waitMs starts again, so a stream of signals can stretch the wait.
        const int n = ::poll(&p, 1, waitMs);
        if (n >= 0)
            return n > 0 ? 1 : 0;
        if (errno != EINTR)
            return -1;
    }
}

} // namespace

Read readSome(int fd, int waitMs, char* buffer, qsizetype size, qsizetype* got)
{
    const int ready = waitFor(fd, POLLIN, waitMs);
    if (ready < 0)
        return Read::Closed;
    if (ready == 0)
        return Read::Nothing;
    for (;;) {
        // MSG_DONTWAIT makes a wake-up with nothing to read return Nothing instead of blocking.
        const ssize_t n = ::recv(fd, buffer, size_t(size), MSG_DONTWAIT);
        if (n > 0) {
            *got = n;
            return Read::Data;
        }
        if (n == 0)
            return Read::Closed;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Read::Nothing : Read::Closed;
    }
}

Write writeSome(int fd, int waitMs, const char** data, qsizetype* size)
{
    while (*size > 0) {
        // MSG_NOSIGNAL makes a closed peer yield an error here instead of a SIGPIPE that would end
        // the process.
        const ssize_t n = ::send(fd, *data, size_t(*size), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            *data += n;
            *size -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return Write::Failed;
        // Each wait is up to waitMs, so a peer taking a little at a time keeps the loop going; on
        // Blocked, *data and *size show what is left.
        const int ready = waitFor(fd, POLLOUT, waitMs);
        if (ready < 0)
            return Write::Failed;
        if (ready == 0)
            return Write::Blocked;
    }
    return Write::Done;
}

} // namespace headoffice::socketio
