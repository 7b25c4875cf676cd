#include "platform/ReleaseSwitch.h"

#include "platform/FileContents.h"

#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

const char kJournalHead[] = "TallyraAuth release switch";
const char kSwitching[] = "switching";
const char kSwitched[] = "switched";

fs::path pathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const fs::path& p)
{
    const std::u8string s = p.generic_u8string();
    return std::string(s.begin(), s.end());
}

bool present(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

struct FileMove
{
    std::string rel;
    bool replaces = false; // an installed file is moved to the backup first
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

bool writeJournal(const ReleaseFolders& folders, const Plan& plan)
{
    return replaceFileContents(folders.journal, journalText(plan));
}

bool moveFile(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    fs::rename(from, to, ec);
    return !ec;
}

// Undoes whatever part of the plan's moves happened; the new files go back to
// the stage (a running executable can be moved, not deleted).
bool rollBack(const ReleaseFolders& folders, const Plan& plan, std::vector<std::string>* restored)
{
    const fs::path install = pathOf(folders.install);
    const fs::path stage = pathOf(folders.stage);
    const fs::path backup = pathOf(folders.backup);
    bool ok = true;
    for (auto f = plan.files.rbegin(); f != plan.files.rend(); ++f) {
        const fs::path rel = pathOf(f->rel);
        const fs::path installed = install / rel;
        const fs::path old = backup / rel;
        if (f->replaces && !present(old))
            continue; // the installed file was never moved
        if (present(installed) && !moveFile(installed, stage / rel)) {
            ok = false;
            continue;
        }
        if (f->replaces) {
            if (moveFile(old, installed)) {
                if (restored)
                    restored->push_back(f->rel);
            } else {
                ok = false;
            }
        }
    }
    std::error_code ec;
    for (auto d = plan.dirs.rbegin(); d != plan.dirs.rend(); ++d)
        fs::remove(install / pathOf(*d), ec); // only when empty
    if (ok) {
        fs::remove(pathOf(folders.journal), ec);
        removeTree(folders.backup);
    }
    return ok;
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
    std::error_code ec;
    if (present(pathOf(folders.journal))) {
        error = "an earlier switch was not finished";
        return false;
    }
    removeTree(folders.backup);

    Plan plan;
    plan.state = kSwitching;
    if (!makePlan(folders, plan, error))
        return false;
    if (!writeJournal(folders, plan)) {
        error = "the switch's journal cannot be written";
        return false;
    }

    const fs::path install = pathOf(folders.install);
    const fs::path stage = pathOf(folders.stage);
    const fs::path backup = pathOf(folders.backup);
    std::size_t step = 0;
    const auto allowed = [&] { return !hook || hook(step++); };
    const auto fail = [&](const std::string& what) {
        error = what;
        std::vector<std::string> ignored;
        rollBack(folders, plan, &ignored);
        return false;
    };

    for (const std::string& d : plan.dirs) {
        if (!allowed() || !fs::create_directory(install / pathOf(d), ec))
            return fail("cannot create the folder " + d);
    }
    for (const FileMove& f : plan.files) {
        const fs::path rel = pathOf(f.rel);
        if (f.replaces && (!allowed() || !moveFile(install / rel, backup / rel)))
            return fail("cannot move the installed " + f.rel + " aside");
        if (!allowed() || !moveFile(stage / rel, install / rel))
            return fail("cannot put " + f.rel + " in place");
        if (moved)
            moved->push_back(f.rel);
    }

    plan.state = kSwitched;
    if (!writeJournal(folders, plan))
        return fail("the switch's journal cannot be written");
    return true;
}

bool undoRelease(const ReleaseFolders& folders)
{
    std::string text;
    Plan plan;
    return readWholeFile(folders.journal, text) == FileRead::Ok && parseJournal(text, plan)
        && rollBack(folders, plan, nullptr);
}

ReleaseRecovery recoverRelease(const ReleaseFolders& folders, std::vector<std::string>* restored)
{
    std::string text;
    const FileRead read = readWholeFile(folders.journal, text);
    if (read == FileRead::Missing)
        return ReleaseRecovery::None;
    Plan plan;
    if (read != FileRead::Ok || !parseJournal(text, plan))
        return ReleaseRecovery::Failed;

    if (plan.state == kSwitched) {
        // The new release is running: the old files are no longer needed.
        removeTree(folders.backup);
        removeTree(folders.stage);
        std::error_code ec;
        if (!present(pathOf(folders.backup)))
            fs::remove(pathOf(folders.journal), ec);
        return ReleaseRecovery::Confirmed;
    }
    return rollBack(folders, plan, restored) ? ReleaseRecovery::RolledBack : ReleaseRecovery::Failed;
}

} // namespace platform
