#include "platform/FileLock.h"

#include <thread>

#ifdef _WIN32
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#  include "platform/WidePath.h"
#else
#  include <cerrno>
#  include <fcntl.h>
#  include <sys/file.h>
#  include <unistd.h>
#endif

namespace platform {
namespace {

// Writers hold the lock for one read-modify-rename of a small file; a short
// poll keeps the wait bounded without a timer of its own.
constexpr std::chrono::milliseconds kPoll{2};

template <typename TryLock>
bool pollFor(std::chrono::milliseconds wait, TryLock tryLock)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (tryLock())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
}

} // namespace

#ifdef _WIN32

FileLock::FileLock(const std::string& lockPath, std::chrono::milliseconds wait)
{
    // Shared for every kind of access, so that other writers can open it to wait,
    // and so that deleting it (by hand) never fails because a writer has it open.
    HANDLE h = CreateFileW(widePath(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    m_handle = h;
    m_locked = pollFor(wait, [h] {
        OVERLAPPED at {}; // byte 0 of the file: the same range for every writer
        return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
    });
}

FileLock::~FileLock()
{
    if (!m_handle)
        return;
    HANDLE h = static_cast<HANDLE>(m_handle);
    if (m_locked) {
        OVERLAPPED at {};
        UnlockFileEx(h, 0, 1, 0, &at);
    }
    CloseHandle(h);
}

#else

FileLock::FileLock(const std::string& lockPath, std::chrono::milliseconds wait)
{
    // Read access is enough for flock(), so a lock file that another user created
    // still serves; O_NOFOLLOW keeps a planted link from making us create a file
    // elsewhere.
    m_fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    m_locked = pollFor(wait, [fd] {
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    });
}

FileLock::~FileLock()
{
    if (m_fd < 0)
        return;
    if (m_locked)
        ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}

#endif

} // namespace platform
