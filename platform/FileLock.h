#pragma once

#include <chrono>
#include <string>

// An exclusive lock between processes, held on a lock file for as long as the
// object lives: flock() on POSIX, LockFileEx() on Windows. Both are released by
// the system when a holder dies, so a crashed writer never leaves the lock
// taken. The lock file itself stays: removing it would let one waiter lock the
// removed file while the next creates and locks a new one.
namespace platform {

class FileLock
{
public:
    // Creates lockPath when missing and waits up to `wait` for the lock. A
    // holder that never lets go (a stopped process) makes locked() false
    // rather than the caller wait for ever.
    FileLock(const std::string& lockPath, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return m_locked; }

private:
#ifdef _WIN32
    void* m_handle = nullptr; // a HANDLE; kept as void* so windows.h stays out of the header
#else
    int m_fd = -1;
#endif
    bool m_locked = false;
};

} // namespace platform
