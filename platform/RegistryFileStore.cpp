// The file-backed registry of systems without one: a folder a key, a file a
// value holding its exact bytes. See Registry.h for the layout.
#ifndef _WIN32

#include "platform/HexSplit.h"
#include "platform/Registry.h"
#include "platform/RegistryPath.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry {
namespace {

// A function-local static, so the root exists before any caller uses it. It stays empty until
// setFileStoreRoot, and while it is empty locateKey refuses every key with Failed.
std::string& rootStorage()
{
    static std::string root;
    return root;
}

// Together with the process id, this makes temporary file names unique across threads of one
// process and across processes writing the same key.
std::atomic<unsigned> tempCounter{0};

// Marks a file as a value; anything else in a key folder, such as a leftover temporary file, is
// never listed or read as one.
constexpr std::string_view kValueSuffix = ".sz";

// Callers that create folders or files turn NotFound into Failed, so a write never reports
// NotFound.
Status fromErrno(int e)
{
    switch (e) {
    case ENOENT:
        return Status::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return Status::Denied;
    default:
        return Status::Failed;
    }
}

// Example: "a/b%" becomes "a%2Fb%25". '%' itself is escaped so that decodeName undoes every
// escape; bytes 0x80 and above pass through, which keeps UTF-8 names readable.
std::string encodeName(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '%') {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// A '%' not followed by two hex digits is kept as it stands, so hand-made names still decode.
std::string decodeName(std::string_view name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size() && hexDigitValue(name[i + 1]) >= 0 && hexDigitValue(name[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexDigitValue(name[i + 1]) << 4 | hexDigitValue(name[i + 2])));
            i += 2;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

// lstat is used so that a symbolic link is never taken for a key folder or value file, whatever it
// points to.
bool isDirectory(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of `dir` whose name equals `wanted` without regard to ASCII case;
// `wanted` itself when there is none (or the folder cannot be read).
std::string existingEntry(const std::string& dir, const std::string& wanted)
{
    if (DIR* d = ::opendir(dir.c_str())) {
        std::string found = wanted;
        while (const dirent* e = ::readdir(d)) {
            // An exact spelling ends the search at once. Otherwise the case-insensitive match read
            // last is kept, so a key made as "Foo" is found when asked for as "FOO".
            if (sameName(e->d_name, wanted)) {
                found = e->d_name;
                if (found == wanted)
                    break;
            }
        }
        ::closedir(d);
        return found;
    }
    return wanted;
}

// The store's root with every missing folder above it, as a first write finds it.
bool makeFolders(const std::string& path)
{
    // Climbs to the first existing ancestor, then makes each folder on the way down; slash > 0
    // keeps "/x" from recursing on an empty path. An EEXIST from a concurrent maker is accepted as
    // long as a folder now stands there.
    if (path.empty() || isDirectory(path))
        return true;
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && isDirectory(path));
}

struct KeyLocation {
    Status status = Status::Ok;
    std::string path;
};

// The folder of a key; with `create`, every missing folder on the way is made.
KeyLocation locateKey(std::string_view keyPath, bool create)
{
    const auto parts = splitKeyPath(keyPath);
    if (!parts || rootStorage().empty())
        return {Status::Failed, {}};
    std::string path = rootStorage();
    if (create && !makeFolders(path))
        return {fromErrno(errno) == Status::NotFound ? Status::Failed : fromErrno(errno), {}};
    for (const char* fixed : {"HKEY_LOCAL_MACHINE", "Software"}) {
        path += '/';
        path += fixed;
        // EEXIST is accepted without checking the entry's kind; a non-folder there makes the later
        // steps fail.
        if (create && ::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            return {fromErrno(errno) == Status::NotFound ? Status::Failed : fromErrno(errno), {}};
    }
    // Each component is matched case-insensitively against the folder's existing entries before
    // anything is made. Example: root /r and key "A\\b", with /r/HKEY_LOCAL_MACHINE/Software/a
    // present, give .../Software/a/b.
    for (const std::string& part : *parts) {
        path += '/';
        const std::string dir = path.substr(0, path.size() - 1);
        path += existingEntry(dir, encodeName(part));
        if (isDirectory(path))
            continue;
        // A read, list or erase stops at the first missing component.
        if (!create)
            return {Status::NotFound, {}};
        if (::mkdir(path.c_str(), 0755) != 0) {
            const Status s = fromErrno(errno);
            return {s == Status::NotFound ? Status::Failed : s, {}};
        }
    }
    return {isDirectory(path) ? Status::Ok : Status::NotFound, path};
}

// The value file is matched case-insensitively too, so value "Name" finds an existing "NAME.sz".
// The match may be a folder, which callers check.
std::string valueFile(const std::string& keyDir, std::string_view name)
{
    return keyDir + '/' + existingEntry(keyDir, encodeName(name) + std::string(kValueSuffix));
}

Status writeAll(int fd, std::string_view data)
{
    // write may take fewer bytes than asked; the loop continues from where it stopped and retries
    // after EINTR.
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fromErrno(errno);
        }
        data.remove_prefix(std::size_t(n));
    }
    return Status::Ok;
}

bool isValueEntry(const std::string& name)
{
    return name.size() >= kValueSuffix.size()
        && sameName(std::string_view(name).substr(name.size() - kValueSuffix.size()), kValueSuffix);
}

// Removes everything below `dir` and `dir` itself; with `recursive` false,
// fails while `dir` holds a subkey.
Status removeKeyFolder(const std::string& dir, bool recursive)
{
    // All names are collected before anything is removed, so no deletion runs under an open
    // directory stream.
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return fromErrno(errno);
    std::vector<std::string> entries;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            entries.push_back(name);
    }
    ::closedir(d);
    // The subkey check runs before any unlink, so a refused non-recursive erase leaves every value
    // in place.
    if (!recursive) {
        for (const std::string& name : entries) {
            if (isDirectory(dir + '/' + name))
                return Status::Failed;
        }
    }
    for (const std::string& name : entries) {
        const std::string path = dir + '/' + name;
        if (isDirectory(path)) {
            const Status s = removeKeyFolder(path, true);
            if (s != Status::Ok)
                return s;
        } else if (::unlink(path.c_str()) != 0) {
            return fromErrno(errno);
        }
    }
    if (::rmdir(dir.c_str()) != 0)
        return fromErrno(errno);
    return Status::Ok;
}

Status listEntries(std::string_view keyPath, bool subkeys, std::vector<std::string>& names)
{
    names.clear();
    const KeyLocation key = locateKey(keyPath, false);
    if (key.status != Status::Ok)
        return key.status;
    DIR* d = ::opendir(key.path.c_str());
    if (!d)
        return fromErrno(errno);
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = key.path + '/' + name;
        // Only real folders count as subkeys, and only regular files with the value suffix count
        // as values; names are decoded back to what the caller wrote.
        if (subkeys && isDirectory(path))
            names.push_back(decodeName(name));
        else if (!subkeys && isValueEntry(name) && isRegularFile(path))
            names.push_back(decodeName(name.substr(0, name.size() - kValueSuffix.size())));
    }
    ::closedir(d);
    return Status::Ok;
}

} // namespace

Status writeString(std::string_view keyPath, std::string_view name, std::string_view data)
{
    if (!isValidValueName(name))
        return Status::Failed;
    const KeyLocation key = locateKey(keyPath, true);
    if (key.status != Status::Ok)
        return key.status;
    const std::string target = valueFile(key.path, name);
    // A subkey folder that matches the value's file name would stand in the rename's way, so the
    // write is refused before any file is made.
    if (isDirectory(target))
        return Status::Failed;
    // The temporary file sits in the key's own folder, so the rename stays within one file system
    // and replaces the target in one step; readers see the old bytes or the new.
    const std::string temp = key.path + "/.tmp-" + std::to_string(::getpid()) + '-' + std::to_string(tempCounter++);
    // O_EXCL refuses a leftover file of the same name instead of writing into it.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return fromErrno(errno) == Status::NotFound ? Status::Failed : fromErrno(errno);
    Status s = writeAll(fd, data);
    // A close error counts only when the write had succeeded, so the first error is the one
    // returned.
    if (::close(fd) != 0 && s == Status::Ok)
        s = fromErrno(errno);
    if (s == Status::Ok && ::rename(temp.c_str(), target.c_str()) != 0)
        s = fromErrno(errno);
    // On any failure the temporary file is removed so it does not pile up in the key folder.
    if (s != Status::Ok)
        ::unlink(temp.c_str());
    return s == Status::NotFound ? Status::Failed : s;
}

Status readString(std::string_view keyPath, std::string_view name, std::string& data)
{
    // data is cleared first, so every failure leaves the caller an empty string.
    data.clear();
    if (!isValidValueName(name))
        return Status::Failed;
    const KeyLocation key = locateKey(keyPath, false);
    if (key.status != Status::Ok)
        return key.status;
    const std::string file = valueFile(key.path, name);
    // A missing entry, or one that is not a regular file (a folder, a link), is a missing value.
    if (!isRegularFile(file))
        return Status::NotFound;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fromErrno(errno);
    char buf[4096];
    // Reads in 4096-byte steps until read returns 0, retrying after EINTR; the whole file is the
    // value, with no terminator removed.
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const Status s = fromErrno(errno);
            ::close(fd);
            return s;
        }
        if (n == 0)
            break;
        data.append(buf, std::size_t(n));
    }
    ::close(fd);
    return Status::Ok;
}

Status eraseKey(std::string_view keyPath, bool recursive)
{
    // Erasing needs the key to exist; a missing one returns NotFound with nothing touched.
    const KeyLocation key = locateKey(keyPath, false);
    if (key.status != Status::Ok)
        return key.status;
    return removeKeyFolder(key.path, recursive);
}

Status listSubkeys(std::string_view keyPath, std::vector<std::string>& names)
{
    return listEntries(keyPath, true, names);
}

Status listValues(std::string_view keyPath, std::vector<std::string>& names)
{
    return listEntries(keyPath, false, names);
}

bool keyExists(std::string_view keyPath)
{
    // An invalid path or an unset root gives false, as a missing key does.
    return locateKey(keyPath, false).status == Status::Ok;
}

void setFileStoreRoot(std::string root)
{
    // Trailing slashes are dropped but a lone "/" stays, so "/data/reg//" becomes "/data/reg".
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    rootStorage() = std::move(root);
}

const std::string& fileStoreRoot()
{
    return rootStorage();
}

} // namespace platform::registry

#endif
