#include "platform/ReleaseSwitch.h"

#include "platform/FileContents.h"
#include "platform/Utf8Path.h"

#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#ifdef _WIN32
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <cstdio>
#  include <fcntl.h>
#  include <unistd.h>
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

const char kJournalHead[] = "TallyraAuth release switch";
const char kSwitching[] = "switching";
const char kSwitched[] = "switched";
const char kPartial[] = ".part";

bool present(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Counts the file operations and lets the test hook fail or end any of them.
class Steps
{
public:
    explicit Steps(ReleaseMoveHook hook = {})
        : m_hook(std::move(hook))
    {
    }
    bool allowed() { return !m_hook || m_hook(m_next++); }

private:
    ReleaseMoveHook m_hook;
    std::size_t m_next = 0;
};

// `from` takes the name `to` in one step, replacing a file there: at every
// moment `to` names the old file or the new one.
bool renameOver(const fs::path& from, const fs::path& to)
{
#ifdef _WIN32
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// Staged data reach the disk before the journal names them, so that a power
// cut after a rename cannot leave an installed name on an empty file.
void syncFile(const fs::path& p)
{
#ifdef _WIN32
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(h);
        CloseHandle(h);
    }
#else
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

struct FileMove
{
    std::string rel;
    bool replaces = false; // an installed file is kept in the backup first
};

struct Plan
{
    std::string state;
    std::vector<std::string> dirs; // folders the switch creates, parents first
    std::vector<FileMove> files;
};

std::string journalText(const Plan& plan)
{
    std::string out = std::string(kJournalHead) + "\nstate=" + plan.state + "\n";
    for (const std::string& d : plan.dirs)
        out += "dir=" + d + "\n";
    for (const FileMove& f : plan.files)
        out += (f.replaces ? "replace=" : "new=") + f.rel + "\n";
    return out;
}

bool parseJournal(const std::string& text, Plan& plan)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kJournalHead)
        return false;
    while (std::getline(in, line)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            return false;
        const std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        if (key == "state")
            plan.state = value;
        else if (key == "dir")
            plan.dirs.push_back(value);
        else if (key == "replace" || key == "new")
            plan.files.push_back({value, key == "replace"});
        else
            return false;
    }
    return plan.state == kSwitching || plan.state == kSwitched;
}

// The journal's plan: Missing when there is no journal, Failed when it cannot
// be read or is not a journal.
FileRead readJournal(const ReleaseFolders& folders, Plan& plan)
{
    std::string text;
    const FileRead read = readWholeFile(folders.journal, text);
    return read == FileRead::Ok && !parseJournal(text, plan) ? FileRead::Failed : read;
}

// A staged path must stay below the install folder and outside the folder
// that holds the stage, the backups and the journal.
bool safeRelative(const fs::path& rel, const fs::path& reservedTop)
{
    if (rel.empty() || rel.is_absolute() || rel.has_root_name())
        return false;
    for (const fs::path& part : rel) {
        const std::string s = utf8Of(part);
        if (s.empty() || s == "." || s == ".." || s.find('\n') != std::string::npos)
            return false;
    }
    return reservedTop.empty() || *rel.begin() != reservedTop;
}

bool makePlan(const ReleaseFolders& folders, Plan& plan, std::string& error)
{
    const fs::path install = pathOf(folders.install);
    const fs::path stage = pathOf(folders.stage);
    const fs::path reserved = stage.lexically_relative(install);
    const fs::path reservedTop = reserved.empty() || *reserved.begin() == ".." ? fs::path() : *reserved.begin();

    std::error_code ec;
    std::set<std::string> dirs;
    fs::recursive_directory_iterator it(stage, ec), end;
    if (ec) {
        error = "the staged release cannot be read: " + ec.message();
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            error = "the staged release cannot be read: " + ec.message();
            return false;
        }
        const fs::file_status st = it->symlink_status(ec);
        if (fs::is_directory(st))
            continue;
        const fs::path rel = it->path().lexically_relative(stage);
        if (!fs::is_regular_file(st) || !safeRelative(rel, reservedTop)) {
            error = "the staged release holds something that cannot be installed: " + utf8Of(rel);
            return false;
        }
        const fs::path target = install / rel;
        const fs::file_status tst = fs::symlink_status(target, ec);
        const bool replaces = fs::exists(tst);
        if (replaces && !fs::is_regular_file(tst)) {
            error = "not a file in the console's folder: " + utf8Of(rel);
            return false;
        }
        fs::path prefix;
        for (auto part = rel.begin(); std::next(part) != rel.end(); ++part) {
            prefix /= *part;
            const fs::file_status dst = fs::symlink_status(install / prefix, ec);
            if (!fs::exists(dst))
                dirs.insert(utf8Of(prefix));
            else if (!fs::is_directory(dst)) {
                error = "not a folder in the console's folder: " + utf8Of(prefix);
                return false;
            }
        }
        plan.files.push_back({utf8Of(rel), replaces});
    }
    plan.dirs.assign(dirs.begin(), dirs.end()); // a parent sorts before its children
    return true;
}

bool writeJournal(const ReleaseFolders& folders, const Plan& plan, Steps& steps)
{
    return steps.allowed() && replaceFileContents(folders.journal, journalText(plan));
}

bool makeParent(const fs::path& p, Steps& steps)
{
    std::error_code ec;
    if (fs::is_directory(p.parent_path(), ec))
        return true;
    return steps.allowed() && fs::create_directories(p.parent_path(), ec);
}

// The installed file gets a second name in the backup. Where the volume has
// no hard links, a copy is made under a temporary name and renamed when whole,
// so that a backup under its own name is always complete.
bool keepBackup(const fs::path& installed, const fs::path& kept, Steps& steps)
{
    if (!makeParent(kept, steps))
        return false;
    std::error_code ec;
    if (!steps.allowed())
        return false;
    fs::create_hard_link(installed, kept, ec);
    if (!ec)
        return true;
    fs::path partial = kept;
    partial += kPartial;
    fs::remove(partial, ec);
    if (!fs::copy_file(installed, partial, ec))
        return false;
    syncFile(partial);
    return steps.allowed() && renameOver(partial, kept);
}

// Undoes whatever part of the plan's changes happened: each replaced file
// whose backup is whole is renamed back over what is installed, each file the
// switch added is deleted. Every step may be repeated after an interruption.
bool rollBack(const ReleaseFolders& folders, const Plan& plan, std::vector<std::string>* restored, Steps& steps)
{
    const fs::path install = pathOf(folders.install);
    const fs::path backup = pathOf(folders.backup);
    bool ok = true;
    std::error_code ec;
    for (auto f = plan.files.rbegin(); f != plan.files.rend(); ++f) {
        const fs::path rel = pathOf(f->rel);
        const fs::path installed = install / rel;
        const fs::path old = backup / rel;
        if (f->replaces) {
            if (!present(old))
                continue; // never replaced, or already put back
            if (steps.allowed() && renameOver(old, installed)) {
                if (restored)
                    restored->push_back(f->rel);
            } else {
                ok = false;
            }
        } else if (present(installed)) {
            if (!steps.allowed() || !fs::remove(installed, ec))
                ok = false;
        }
    }
    for (auto d = plan.dirs.rbegin(); d != plan.dirs.rend(); ++d) {
        const fs::path dir = install / pathOf(*d);
        if (present(dir) && steps.allowed())
            fs::remove(dir, ec); // only when empty
    }
    if (!ok)
        return false;
    // The backups go before the journal: a journal whose backups are gone
    // only names files already put back.
    if (!steps.allowed())
        return false;
    removeTree(folders.backup);
    if (!steps.allowed())
        return false;
    fs::remove(pathOf(folders.journal), ec);
    return !ec;
}

} // namespace

void removeTree(const std::string& path)
{
    std::error_code ec;
    fs::remove_all(pathOf(path), ec);
}

bool switchRelease(const ReleaseFolders& folders, std::string& error, std::vector<std::string>* moved,
                   const ReleaseMoveHook& hook)
{
    if (present(pathOf(folders.journal))) {
        error = "an earlier switch was not finished";
        return false;
    }
    removeTree(folders.backup);

    Plan plan;
    plan.state = kSwitching;
    if (!makePlan(folders, plan, error))
        return false;
    const fs::path install = pathOf(folders.install);
    const fs::path stage = pathOf(folders.stage);
    const fs::path backup = pathOf(folders.backup);
    for (const FileMove& f : plan.files)
        syncFile(stage / pathOf(f.rel));

    Steps steps(hook);
    if (!writeJournal(folders, plan, steps)) {
        std::error_code ec;
        fs::remove(pathOf(folders.journal), ec);
        error = "the switch's journal cannot be written";
        return false;
    }
    const auto fail = [&](const std::string& what) {
        error = what;
        Steps undo;
        rollBack(folders, plan, nullptr, undo);
        return false;
    };

    std::error_code ec;
    for (const std::string& d : plan.dirs) {
        if (!steps.allowed() || !fs::create_directory(install / pathOf(d), ec))
            return fail("cannot create the folder " + d);
    }
    for (const FileMove& f : plan.files) {
        const fs::path rel = pathOf(f.rel);
        if (f.replaces && !keepBackup(install / rel, backup / rel, steps))
            return fail("cannot keep the installed " + f.rel + " in the backup");
        if (!steps.allowed() || !renameOver(stage / rel, install / rel))
            return fail("cannot put " + f.rel + " in place");
        if (moved)
            moved->push_back(f.rel);
    }

    plan.state = kSwitched;
    if (!writeJournal(folders, plan, steps))
        return fail("the switch's journal cannot be written");
    return true;
}

bool undoRelease(const ReleaseFolders& folders, const ReleaseMoveHook& hook)
{
    Plan plan;
    Steps steps(hook);
    return readJournal(folders, plan) == FileRead::Ok && rollBack(folders, plan, nullptr, steps);
}

SwitchState switchState(const ReleaseFolders& folders)
{
    Plan plan;
    switch (readJournal(folders, plan)) {
    case FileRead::Missing: return SwitchState::None;
    case FileRead::Failed: return SwitchState::Unreadable;
    case FileRead::Ok: break;
    }
    return plan.state == kSwitched ? SwitchState::Switched : SwitchState::Switching;
}

ReleaseRecovery recoverRelease(const ReleaseFolders& folders, std::vector<std::string>* restored,
                               const ReleaseMoveHook& hook)
{
    Plan plan;
    switch (readJournal(folders, plan)) {
    case FileRead::Missing: return ReleaseRecovery::None;
    case FileRead::Failed: return ReleaseRecovery::Failed;
    case FileRead::Ok: break;
    }

    Steps steps(hook);
    if (plan.state == kSwitched) {
        // The new release is running: the old files are no longer needed.
        if (steps.allowed())
            removeTree(folders.backup);
        if (steps.allowed())
            removeTree(folders.stage);
        std::error_code ec;
        if (!present(pathOf(folders.backup)) && steps.allowed())
            fs::remove(pathOf(folders.journal), ec);
        return ReleaseRecovery::Confirmed;
    }
    return rollBack(folders, plan, restored, steps) ? ReleaseRecovery::RolledBack : ReleaseRecovery::Failed;
}

} // namespace platform
