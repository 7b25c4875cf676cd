#include "platform/FileContents.h"

#include "platform/FileLock.h"

#include <atomic>
#include <optional>
#include <string>

#ifdef _WIN32
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#  include "platform/WidePath.h"
#else
#  include <cerrno>
#  include <climits>
#  include <cstdlib>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace platform {
namespace {

std::atomic<unsigned> tempCounter{0};

// Writers of one file hold its lock for a read-modify-rename of a small file,
// milliseconds; a holder that takes longer than this is stuck, and the write
// fails rather than freeze the caller.
constexpr std::chrono::milliseconds kLockWait{5000};

std::string lockPathOf(const std::string& target) { return target + ".lock"; }

} // namespace

#ifdef _WIN32

FileRead readWholeFile(const std::string& path, std::string& contents)
{
    contents.clear();
    HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        return (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) ? FileRead::Missing
                                                                        : FileRead::Failed;
    }
    char buf[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(h, buf, sizeof buf, &got, nullptr) != 0) && got > 0)
        contents.append(buf, got);
    CloseHandle(h);
    return ok ? FileRead::Ok : FileRead::Failed;
}

bool replaceFileContents(const std::string& path, std::string_view contents)
{
    const std::wstring target = widePath(path);
    const DWORD attrs = GetFileAttributesW(target.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    const std::wstring temp = target + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(tempCounter++);
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    while (ok && !contents.empty()) {
        DWORD put = 0;
        const DWORD chunk = DWORD(contents.size() > 1u << 20 ? 1u << 20 : contents.size());
        ok = WriteFile(h, contents.data(), chunk, &put, nullptr) != 0 && put > 0;
        contents.remove_prefix(put);
    }
    ok = ok && FlushFileBuffers(h) != 0;
    CloseHandle(h);
    ok = ok && MoveFileExW(temp.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok)
        DeleteFileW(temp.c_str());
    return ok;
}

bool editFileContents(const std::string& path, const std::function<std::string(const std::string&)>& edit)
{
    const DWORD attrs = GetFileAttributesW(widePath(path).c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    const FileLock lock(lockPathOf(path), kLockWait);
    if (!lock.locked())
        return false;
    std::string text;
    if (readWholeFile(path, text) == FileRead::Failed)
        return false; // never replace what could not be read
    return replaceFileContents(path, edit(text));
}

#else

FileRead readWholeFile(const std::string& path, std::string& contents)
{
    contents.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? FileRead::Missing : FileRead::Failed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return FileRead::Failed;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            contents.clear();
            return FileRead::Failed;
        }
        contents.append(buf, size_t(n));
    }
    ::close(fd);
    return FileRead::Ok;
}

namespace {

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(size_t(n));
    }
    return true;
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

namespace {

bool hasWriteBit(const struct stat& st) { return (st.st_mode & 0222) != 0; }

// The file a write of path goes to: the target of a link, so the link stays.
// Nothing for a link that leads nowhere (or in a loop): a write would replace
// the link with a file of its own, which is then no longer the file meant.
std::optional<std::string> resolveLink(const std::string& path)
{
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::nullopt;
    std::string target = real;
    std::free(real);
    return target;
}

struct WriteTarget {
    std::string path;
    bool exists = false;
    mode_t mode = 0;
};

// Whether target may be replaced. A file or a folder without any write bit is
// read-only for everyone: root passes access() regardless, so the bits are
// checked as well, or running as root would overwrite a file marked read-only.
std::optional<WriteTarget> checkWritable(const std::string& target)
{
    WriteTarget t{target};
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || !hasWriteBit(st) || ::access(target.c_str(), W_OK) != 0)
            return std::nullopt;
        t.exists = true;
        t.mode = st.st_mode & 07777;
    }
    const std::string folder = folderOf(target);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode) || !hasWriteBit(dir)
        || ::access(folder.c_str(), W_OK) != 0)
        return std::nullopt;
    return t;
}

bool replaceTarget(const WriteTarget& t, std::string_view contents)
{
    // A name left over by a process that died (its id since reused) is skipped.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = t.path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, contents);
    if (ok && t.exists)
        ok = ::fchmod(fd, t.mode) == 0;
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), t.path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here no longer loses data.
    const int dir = ::open(folderOf(t.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace

bool replaceFileContents(const std::string& path, std::string_view contents)
{
    const auto target = resolveLink(path);
    if (!target)
        return false;
    const auto t = checkWritable(*target);
    return t && replaceTarget(*t, contents);
}

bool editFileContents(const std::string& path, const std::function<std::string(const std::string&)>& edit)
{
    const auto target = resolveLink(path);
    if (!target || !checkWritable(*target))
        return false; // refused before a lock file is made beside it
    const FileLock lock(lockPathOf(*target), kLockWait);
    if (!lock.locked())
        return false;
    // Looked at again under the lock: another writer may have created the file.
    const auto t = checkWritable(*target);
    if (!t)
        return false;
    std::string text;
    if (readWholeFile(t->path, text) == FileRead::Failed)
        return false; // never replace what could not be read
    return replaceTarget(*t, edit(text));
}

#endif

} // namespace platform
