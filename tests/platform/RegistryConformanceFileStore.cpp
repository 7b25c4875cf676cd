// The registry conformance suite's look behind the file-backed store: a
// folder a key, a file a value, below a temporary root.
#include "RegistryConformance.h"

#include "platform/Registry.h"
#include "support/CodePage.h"

#include <doctest/doctest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace conformance {
namespace {

// Builds the folder for a key below the root that `prepareStore` set, turning each backslash into
// a slash. For example, "TallyraConformance\CompanyName" becomes
// "<root>/HKEY_LOCAL_MACHINE/Software/TallyraConformance/CompanyName".
std::string folderOf(const std::string& keyPath)
{
    std::string path = platform::registry::fileStoreRoot() + "/HKEY_LOCAL_MACHINE/Software/";
    for (const char c : keyPath)
        path += c == '\\' ? '/' : c;
    return path;
}

// Whether a new entry can be made in the folder.
bool canWriteIn(const std::string& dir)
{
    const std::string probe = dir + "/.probe";
    // `O_EXCL` keeps an existing file from counting as a successful write. The probe is unlinked
    // afterwards, so the folder's contents stay unchanged.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// The immutable attribute stops root too, where permission bits do not.
bool setImmutable(const std::string& dir, bool on)
{
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Only the immutable bit is toggled; every other flag read back by `FS_IOC_GETFLAGS` is
        // written back as it was.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// The temporary root for the whole run. The destructor erases the suite key first, because `rmdir`
// removes only empty folders, then removes the parents from the innermost outwards.
struct Root {
    Root()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/registry-conformance-XXXXXX";
        // `mkdtemp` fills in the XXXXXX of `templ` in place; if it fails, the test fails.
        REQUIRE(::mkdtemp(templ.data()) != nullptr);
        path = templ;
    }
    ~Root()
    {
        platform::registry::eraseKey(kSuiteKey, true);
        ::rmdir((path + "/HKEY_LOCAL_MACHINE/Software").c_str());
        ::rmdir((path + "/HKEY_LOCAL_MACHINE").c_str());
        ::rmdir(path.c_str());
    }
    std::string path;
};

} // namespace

void prepareStore()
{
    // Static, so the root is made on the first call only and every case shares it.
    static Root root;
    platform::registry::setFileStoreRoot(root.path);
}

std::optional<std::string> storedValue(const std::string& keyPath, const std::string& name)
{
    // A value is the file `<name>.sz` in its key's folder. Binary mode returns its bytes
    // unchanged, NULs included.
    std::ifstream in(folderOf(keyPath) + "/" + name + ".sz", std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool storedKeyExists(const std::string& keyPath)
{
    struct stat st{};
    // A key counts only as a folder; a plain file of that name does not.
    return ::stat(folderOf(keyPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool forbidWriting(const std::string& keyPath, std::string& why)
{
    const std::string dir = folderOf(keyPath);
    // Permission bits come first. `canWriteIn` confirms they really stop this process; if not, the
    // mode is restored and the immutable flag is tried.
    if (::chmod(dir.c_str(), 0555) == 0 && !canWriteIn(dir))
        return true;
    ::chmod(dir.c_str(), 0755);
    if (setImmutable(dir, true) && !canWriteIn(dir))
        return true;
    setImmutable(dir, false);
    why = "permission bits do not stop this user (root) and the file system refuses the immutable flag";
    return false;
}

bool eraseForbidden(const std::string&, std::string&)
{
    // Always true here, so the suite's erase-denied checks always run against this store.
    return true; // the value files cannot be removed from the folder either
}

void allowWriting(const std::string& keyPath)
{
    const std::string dir = folderOf(keyPath);
    // The flag is cleared before `chmod`, since an immutable folder refuses mode changes too.
    setImmutable(dir, false);
    ::chmod(dir.c_str(), 0755);
}

std::optional<std::string> toCodePage(const std::u16string& text)
{
    // `nullopt` when `CodePage::encode` gives nothing, so an unconvertible character never yields
    // partial bytes.
    const auto bytes = CodePage::encode(QString::fromStdU16String(text));
    if (!bytes)
        return std::nullopt;
    return bytes->toStdString();
}

std::optional<std::u16string> fromCodePage(const std::string& bytes)
{
    const auto text = CodePage::decode(QByteArray::fromStdString(bytes));
    if (!text)
        return std::nullopt;
    return text->toStdU16String();
}

} // namespace conformance
