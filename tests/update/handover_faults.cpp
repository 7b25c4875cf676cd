// The hand-over of a switch to the switch helper, killed at each file
// operation of the helper in turn, with real processes: the installed console
// (this program copied as TallyraAuth, with a tag appended to tell releases
// apart) runs and holds its own file while it stages a release and starts the
// helper (this program copied as TallyraAuthSwitch); the helper waits for it
// to end, switches, and starts the installed console, which says which
// release it is. After each kill the console's program is whole, and the
// next start (which hands a cut-off switch to the helper again) runs one
// whole release, old or new, file for file. Under Wine this is Windows' rule
// that a running program can be renamed but not replaced.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include "platform/ProcessRestart.h"
#include "platform/ReleaseHandOver.h"
#include "ReleaseTree.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace fs = std::filesystem;
using releasetree::readFile;
using releasetree::Tree;
using releasetree::treeOf;

namespace {

const char kKillVariable[] = "TALLYRA_TEST_KILL_AT";
const char kWork[] = "TallyraAuth.update";
const std::size_t kTagSize = 8;

void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    const fs::path temp = p.string() + ".tmp";
    { std::ofstream(temp, std::ios::binary) << text; }
    fs::rename(temp, p);
}

std::string tagOf(const std::string& program)
{
    return program.size() < kTagSize ? std::string() : program.substr(program.size() - kTagSize);
}

// The console's folder below the test's own temporary folder; signal files beside it.
fs::path installOf(const fs::path& console)
{
    return console.parent_path();
}
fs::path signal(const fs::path& install, const char* what)
{
    return install.string() + "." + what;
}

bool waitFor(const std::vector<fs::path>& any, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const fs::path& p : any)
            if (fs::exists(p))
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void waitChild(unsigned long pid)
{
#ifdef _WIN32
    if (HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid))) {
        WaitForSingleObject(h, 30000);
        CloseHandle(h);
    }
#else
    int status = 0;
    ::waitpid(pid_t(pid), &status, 0);
#endif
}

void setKillStep(const std::string& value)
{
#ifdef _WIN32
    SetEnvironmentVariableA(kKillVariable, value.empty() ? nullptr : value.c_str());
#else
    if (value.empty())
        ::unsetenv(kKillVariable);
    else
        ::setenv(kKillVariable, value.c_str(), 1);
#endif
}

// The console: what it does at a start about an interrupted switch (hand it
// over, or finish it), then it says which release it is. With --hold it is
// the running old release: it waits for the word to update, stages nothing
// itself (the test has), starts the helper and ends a moment later, holding
// its program until then.
int consoleRole(const std::vector<std::string>& args)
{
    const fs::path self = platform::currentProgramPath();
    const fs::path install = installOf(self);
    if (platform::handOverInterruptedSwitch(install.string(), args))
        return 0;
    const platform::ReleaseFolders folders = platform::releaseFoldersBelow(install.string());
    platform::recoverRelease(folders);
    const bool hold = !args.empty() && args[0] == "--hold";
    if (!hold)
        platform::removeTree((install / kWork).string());
    writeFile(signal(install, "ran"), tagOf(readFile(self)));
    if (!hold)
        return 0;
    if (!waitFor({signal(install, "go")}, 30))
        return 1;
    std::string error;
    if (!platform::prepareHandOver(folders, error) || platform::startHandOver(folders, {}) == 0)
        return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 0;
}

// The helper, ended on the spot before the file operation the test names.
int helperRole(const std::vector<std::string>& args)
{
    if (args.empty())
        return 2;
    const char* kill = std::getenv(kKillVariable);
    const std::size_t killAt = kill ? std::stoul(kill) : std::size_t(-1);
    const std::string self = platform::currentProgramPath();
    const fs::path install = fs::path(self).parent_path().parent_path();
    return platform::runHandOver(self, std::stoul(args[0]), {}, [&](std::size_t step) {
        if (step == killAt) {
            writeFile(signal(install, "killed"), "");
            std::_Exit(77);
        }
        return true;
    });
}

struct World
{
    fs::path install;
    std::string self;
    Tree oldTree, newTree;
    std::string oldTag = "rel-old\n", newTag = "rel-new\n";

    World()
    {
        install = fs::temp_directory_path() / ("tallyra-handover-" + std::to_string(platform::currentProcessId()))
            / "TallyraAuth";
        self = readFile(platform::currentProgramPath());
        const std::string console = platform::consoleProgramName();
        const std::string helper = platform::switchHelperName();
        oldTree = {{console, self + oldTag},
                   {helper, self + "hlp-old\n"},
                   {"Qt6Core.dll", "old library"},
                   {"Docs/guide.txt", "old guide"},
                   {"TallyraAuth.site", "site settings"}};
        newTree = oldTree;
        for (const auto& [rel, text] : newFiles())
            newTree[rel] = text;
    }

    Tree newFiles() const
    {
        return {{platform::consoleProgramName(), self + newTag},
                {platform::switchHelperName(), self + "hlp-new\n"},
                {"Qt6Core.dll", "new library"},
                {"Docs/guide.txt", "new guide"},
                {"platforms/qwindows.dll", "new plugin"}};
    }

    void clearSignals() const
    {
        for (const char* s : {"ran", "go", "killed"})
            fs::remove(signal(install, s));
    }

    void installOld() const
    {
        // A helper or console of the last round may take a moment to end
        // (Windows keeps a running program's file).
        std::error_code ec;
        for (int i = 0; i < 250 && (fs::remove_all(install, ec), ec); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        clearSignals();
        for (const auto& [rel, text] : oldTree)
            writeFile(install / rel, text);
#ifndef _WIN32
        for (const std::string& p : {platform::consoleProgramName(), platform::switchHelperName()})
            fs::permissions(install / p, fs::perms::owner_all);
#endif
    }

    void stageNew() const
    {
        for (const auto& [rel, text] : newFiles())
            writeFile(install / kWork / "stage" / rel, text);
#ifndef _WIN32
        for (const std::string& p : {platform::consoleProgramName(), platform::switchHelperName()})
            fs::permissions(install / kWork / "stage" / p, fs::perms::owner_all);
#endif
    }

    unsigned long startConsole(const std::vector<std::string>& args) const
    {
        return platform::startProcess((install / platform::consoleProgramName()).string(), args);
    }
};

} // namespace

TEST_CASE("a hand-over killed at any file operation of the helper leaves one whole startable release")
{
    World w;
    const fs::path ran = signal(w.install, "ran");
    const fs::path killed = signal(w.install, "killed");
    bool sawOld = false, sawNew = false;
    for (std::size_t kill = 0;; ++kill) {
        INFO("helper killed before file operation " << kill);
        w.installOld();
        setKillStep(std::to_string(kill));
        // The old release runs and holds its program while the release is staged.
        const unsigned long holder = w.startConsole({"--hold"});
        REQUIRE(holder != 0);
        REQUIRE(waitFor({ran}, 30));
        REQUIRE(readFile(ran) == w.oldTag);
        fs::remove(ran);
        w.stageNew();
        writeFile(signal(w.install, "go"), "");
        waitChild(holder);
        // The helper either finishes and starts the new release, or is killed.
        REQUIRE(waitFor({ran, killed}, 60));
        const bool wasKilled = fs::exists(killed);
        setKillStep("");
        if (!wasKilled) {
            // Every operation passed: the new release runs, and nothing is left over.
            CHECK(readFile(ran) == w.newTag);
            CHECK(treeOf(w.install) == w.newTree);
            sawNew = true;
            break;
        }
        const std::string exe = treeOf(w.install)[platform::consoleProgramName()];
        CHECK((exe == w.oldTree.at(platform::consoleProgramName())
               || exe == w.newTree.at(platform::consoleProgramName())));

        // The next start puts one release back together and runs it.
        w.clearSignals();
        const unsigned long next = w.startConsole({});
        REQUIRE(next != 0);
        waitChild(next); // it hands over and ends, or runs and ends
        REQUIRE(waitFor({ran}, 60));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Tree after = treeOf(w.install);
        const bool isOld = after == w.oldTree, isNew = after == w.newTree;
        CHECK((isOld || isNew));
        CHECK(readFile(ran) == tagOf(after[platform::consoleProgramName()]));
        CHECK(platform::switchState(platform::releaseFoldersBelow(w.install.string()))
              == platform::SwitchState::None);
        sawOld = sawOld || isOld;
        sawNew = sawNew || isNew;
        REQUIRE(kill < 100);
    }
    CHECK(sawOld);
    CHECK(sawNew);
    // Let the last console end before its folder goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    fs::remove_all(w.install.parent_path());
}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string name = fs::path(platform::currentProgramPath()).filename().string();
    if (name == platform::consoleProgramName())
        return consoleRole(args);
    if (name == platform::switchHelperName())
        return helperRole(args);
    doctest::Context context(argc, argv);
    return context.run();
}
