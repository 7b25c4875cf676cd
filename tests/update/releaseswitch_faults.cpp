// The switch to a new release killed at each of its file operations in turn,
// in a child process that ends on the spot (no clean-up, no buffers left to
// flush): the console's executable must be there right after the kill, and
// after the next start's recovery (itself cut off at each of its operations,
// then run again) the folder must hold exactly the old release or exactly the
// new one, file for file. Qt-free, so that the same table runs on Windows
// under Wine.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "platform/ReleaseSwitch.h"
#include "ReleaseTree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#  include <process.h>
#  include <windows.h>
#else
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;
using releasetree::Tree;
using releasetree::treeOf;

namespace {

const char kWork[] = "TallyraAuth.update";
const int kKilled = 77;

const Tree kOld{{"TallyraAuth", "old console\x7f"},
                {"readme.txt", "old readme"},
                {"Docs/guide.txt", "old guide"},
                {"Data/TYRA_SVR.FDB", "pos data"}};
const Tree kNewFiles{{"TallyraAuth", "new console\x7f and longer"},
                     {"readme.txt", "new readme"},
                     {"Docs/guide.txt", "new guide"},
                     {"Forms/store/main.xml", "<form/>"},
                     {"Forms/list.xml", "<list/>"}};

Tree newRelease()
{
    Tree t = kOld;
    for (const auto& [rel, text] : kNewFiles)
        t[rel] = text;
    return t;
}

void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}


platform::ReleaseFolders foldersOf(const fs::path& install)
{
    const fs::path work = install / kWork;
    return {install.string(), (work / "stage").string(), (work / "backup").string(),
            (work / "journal.txt").string()};
}

// A console folder with the old release installed and the new one staged.
void prepare(const fs::path& install)
{
    fs::remove_all(install);
    for (const auto& [rel, text] : kOld)
        writeFile(install / rel, text);
    for (const auto& [rel, text] : kNewFiles)
        writeFile(install / kWork / "stage" / rel, text);
}

std::string selfPath()
{
#ifdef _WIN32
    wchar_t buf[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    return fs::path(std::wstring(buf, n)).string();
#else
    return fs::read_symlink("/proc/self/exe").string();
#endif
}

// Runs this program as `--switch-child <install> <step>`; its exit code.
int runChild(const fs::path& install, std::size_t killAt)
{
    const std::string self = selfPath();
    const std::string folder = install.string();
    const std::string step = std::to_string(killAt);
#ifdef _WIN32
    const std::string quoted = "\"" + folder + "\"";
    const char* argv[] = {self.c_str(), "--switch-child", quoted.c_str(), step.c_str(), nullptr};
    return int(_spawnv(_P_WAIT, self.c_str(), argv));
#else
    const char* argv[] = {self.c_str(), "--switch-child", folder.c_str(), step.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
#endif
}

// The child: the switch, ended at once before operation `killAt`.
int switchChild(const fs::path& install, std::size_t killAt)
{
    std::string error;
    const bool done = platform::switchRelease(foldersOf(install), error, nullptr, [killAt](std::size_t step) {
        if (step == killAt)
            std::_Exit(kKilled);
        return true;
    });
    return done ? 0 : 1;
}

struct Cut : std::runtime_error
{
    Cut()
        : std::runtime_error("cut")
    {
    }
};

// The number of file operations a hook sees when nothing stops them.
template <typename Run> std::size_t operationsOf(Run run)
{
    std::size_t count = 0;
    run([&count](std::size_t step) {
        count = step + 1;
        return true;
    });
    return count;
}

} // namespace

TEST_CASE("a switch killed at any file operation leaves a startable console and one whole release")
{
    const fs::path install = fs::temp_directory_path() / ("tallyra-switch-faults-" + std::to_string(
#ifdef _WIN32
                                                              GetCurrentProcessId()
#else
                                                              getpid()
#endif
                                                                  ));
    const platform::ReleaseFolders folders = foldersOf(install);
    const Tree oldTree = kOld;
    const Tree newTree = newRelease();

    prepare(install);
    const std::size_t switchOps = operationsOf([&](const platform::ReleaseMoveHook& hook) {
        std::string error;
        REQUIRE(platform::switchRelease(folders, error, nullptr, hook));
    });
    // The journal twice, two new folders, three files kept in the backup
    // (their folders, then the link), five renames.
    CHECK(switchOps >= 12);
    CHECK(treeOf(install) == newTree);

    bool sawOld = false, sawNew = false;
    for (std::size_t kill = 0; kill <= switchOps; ++kill) {
        prepare(install);
        const int code = runChild(install, kill);
        INFO("killed before operation " << kill << " of " << switchOps);
        REQUIRE(code == (kill < switchOps ? kKilled : 0));
        // Right after the kill: a console to start, whole, old or new.
        const std::string exe = treeOf(install)["TallyraAuth"];
        CHECK((exe == oldTree.at("TallyraAuth") || exe == newTree.at("TallyraAuth")));

        // The next start's recovery, cut off at each of its own operations in
        // turn (each time started again on what the last one left), then run
        // to its end.
        const fs::path snapshot = install.string() + "-killed";
        fs::remove_all(snapshot);
        fs::copy(install, snapshot, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        const std::size_t recoveryOps = operationsOf([&](const platform::ReleaseMoveHook& hook) {
            platform::recoverRelease(folders, nullptr, hook);
        });
        for (std::size_t cut = 0; cut <= recoveryOps; ++cut) {
            INFO("recovery cut before operation " << cut << " of " << recoveryOps);
            fs::remove_all(install);
            fs::copy(snapshot, install, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
            try {
                platform::recoverRelease(folders, nullptr, [cut](std::size_t step) {
                    if (step == cut)
                        throw Cut();
                    return true;
                });
            } catch (const Cut&) {
            }
            const std::string exeNow = treeOf(install)["TallyraAuth"];
            CHECK((exeNow == oldTree.at("TallyraAuth") || exeNow == newTree.at("TallyraAuth")));
            const platform::ReleaseRecovery last = platform::recoverRelease(folders);
            CHECK(last != platform::ReleaseRecovery::Failed);
            const Tree after = treeOf(install);
            const bool isOld = after == oldTree, isNew = after == newTree;
            CHECK((isOld || isNew));
            sawOld = sawOld || isOld;
            sawNew = sawNew || isNew;
            // Nothing of the switch is left to confuse a later update.
            CHECK(!fs::exists(folders.journal));
            CHECK(!fs::exists(folders.backup));
            CHECK(platform::recoverRelease(folders) == platform::ReleaseRecovery::None);
        }
        fs::remove_all(snapshot);
    }
    CHECK(sawOld);
    CHECK(sawNew);
    fs::remove_all(install);
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--switch-child")
        return switchChild(fs::path(argv[2]), std::stoul(argv[3]));
    doctest::Context context(argc, argv);
    return context.run();
}
