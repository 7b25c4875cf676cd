/*
 * Hands a release switch over from the running console to a copy of the switch helper, and runs
 * that switch on the helper's side. On the console side, prepareHandOver must run before
 * startHandOver: it copies the installed helper into the work folder, and startHandOver then
 * launches that copy with the console's process id followed by the console's arguments. On the
 * helper side, runHandOver derives every path from where the helper copy lies. It waits for the
 * given process to end, then recovers an interrupted switch or runs a staged one, and finally
 * starts the console. A failed recovery is passed on through an environment variable, which the
 * next console start reads once and clears.
 */
#include "platform/ReleaseHandOver.h"

#include "platform/Utf8Path.h"
#include "platform/ProcessRestart.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <cerrno>
#  include <csignal>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

// Set by markRecoveryFailed in the helper's own environment and read and cleared by
// recoveryJustFailed.
const char kRecoveryVariable[] = "TALLYRA_SWITCH_RECOVERY";
const char kRecoveryFailed[] = "failed";

#ifdef _WIN32
const char kProgramSuffix[] = ".exe";
#else
const char kProgramSuffix[] = "";
#endif

// Waits until the process has ended; true when it has (or never was).
bool waitForEnd(unsigned long pid, unsigned waitMs)
{
#ifdef _WIN32
    // SYNCHRONIZE is enough to wait on; a failed open is taken as the process having already
    // ended.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return true; // gone already
    const DWORD r = WaitForSingleObject(process, waitMs);
    CloseHandle(process);
    // A timeout and a failed wait both give false, so runHandOver returns 3 and leaves the folder
    // untouched.
    return r == WAIT_OBJECT_0;
#else
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        // Our own child (in tests) is reaped here; anyone else's is only looked at.
        if (::waitpid(pid_t(pid), &status, WNOHANG) == pid_t(pid))
            return true;
        // Signal 0 only probes the process: ESRCH means it is gone, while EPERM means it exists
        // but is not ours, so the wait goes on.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Polls every 20 ms until the deadline; with waitMs 0 the process is checked exactly once.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
#endif
}

void markRecoveryFailed()
{
#ifdef _WIN32
    SetEnvironmentVariableA(kRecoveryVariable, kRecoveryFailed);
#else
    ::setenv(kRecoveryVariable, kRecoveryFailed, 1);
#endif
}

bool recoveryJustFailed()
{
    const char* v = std::getenv(kRecoveryVariable);
    // Only the exact value "failed" counts as a failure.
    const bool failed = v && std::string(v) == kRecoveryFailed;
    // Only this start is told; whatever it starts later tries again.
#ifdef _WIN32
    SetEnvironmentVariableA(kRecoveryVariable, nullptr);
#else
    ::unsetenv(kRecoveryVariable);
#endif
    return failed;
}

} // namespace

std::string consoleProgramName()
{
    return std::string("TallyraAuth") + kProgramSuffix;
}

std::string switchHelperName()
{
    return std::string("TallyraAuthSwitch") + kProgramSuffix;
}

ReleaseFolders releaseFoldersBelow(const std::string& install)
{
    // For example, install "C:/App" gives "C:/App/TallyraAuth.update/stage", ".../backup" and
    // ".../journal.txt".
    const fs::path work = pathOf(install) / ReleaseWorkFolder;
    return {install, utf8Of(work / "stage"), utf8Of(work / "backup"), utf8Of(work / "journal.txt")};
}

std::string handOverHelperPath(const ReleaseFolders& folders)
{
    // The copy sits beside the journal, so runHandOver finds the install folder two parents above
    // it.
    return utf8Of(pathOf(folders.journal).parent_path() / pathOf(switchHelperName()));
}

bool prepareHandOver(const ReleaseFolders& folders, std::string& error)
{
    const fs::path installed = pathOf(folders.install) / pathOf(switchHelperName());
    const fs::path copy = pathOf(handOverHelperPath(folders));
    // Copying under ".part" and renaming afterwards means the helper's name never names a
    // half-written copy; any leftover ".part" is removed first so copy_file does not refuse it.
    fs::path partial = copy;
    partial += ".part";
    std::error_code ec;
    fs::create_directories(copy.parent_path(), ec);
    fs::remove(partial, ec);
    if (!fs::copy_file(installed, partial, ec)) {
        error = "the switch helper cannot be copied: " + utf8Of(installed) + ": " + ec.message();
        return false;
    }
    fs::rename(partial, copy, ec);
    if (ec) {
        fs::remove(partial, ec);
        error = "the switch helper cannot be put in place: " + utf8Of(copy);
        return false;
    }
    return true;
}

unsigned long startHandOver(const ReleaseFolders& folders, const std::vector<std::string>& consoleArguments)
{
    // The helper's first argument is this process's id; the console arguments follow unchanged.
    std::vector<std::string> args{std::to_string(currentProcessId())};
    args.insert(args.end(), consoleArguments.begin(), consoleArguments.end());
    return startProcess(handOverHelperPath(folders), args);
}

bool handOverInterruptedSwitch(const std::string& install, const std::vector<std::string>& consoleArguments)
{
    if (recoveryJustFailed())
        return false;
    const ReleaseFolders folders = releaseFoldersBelow(install);
    // Only a cut-off switch is handed over; a Switched or Unreadable journal is left to the
    // caller.
    if (switchState(folders) != SwitchState::Switching)
        return false;
    std::string error;
    // The reason text is dropped; false leaves the caller to recover in process.
    return prepareHandOver(folders, error) && startHandOver(folders, consoleArguments) != 0;
}

int runHandOver(const std::string& helperPath, unsigned long waitForProcess,
                const std::vector<std::string>& consoleArguments, const ReleaseMoveHook& hook, unsigned waitMs)
{
    const fs::path self = pathOf(helperPath);
    const fs::path work = self.parent_path();
    const fs::path install = work.parent_path();
    const fs::path console = install / pathOf(consoleProgramName());
    std::error_code ec;
    // Every path below derives from helperPath, so a helper outside a console's work folder does
    // nothing.
    if (work.filename() != ReleaseWorkFolder || self.filename() != pathOf(switchHelperName())
        || !fs::is_regular_file(console, ec))
        return 2;
    if (!waitForEnd(waitForProcess, waitMs))
        return 3;

    const ReleaseFolders folders = releaseFoldersBelow(utf8Of(install));
    // An unreadable journal also goes to recoverRelease, which returns Failed for it and so marks
    // the failure.
    if (switchState(folders) != SwitchState::None) {
        if (recoverRelease(folders, nullptr, hook) == ReleaseRecovery::Failed)
            markRecoveryFailed();
    } else if (fs::is_directory(pathOf(folders.stage), ec)) {
        // A switch that fails undoes itself: the old release starts again.
        std::string error;
        // The result is ignored: on failure switchRelease has already rolled back.
        switchRelease(folders, error, nullptr, hook);
    }
    // The console is started whatever the switch or recovery did; the exit code only reflects that
    // start.
    return startProcess(utf8Of(console), consoleArguments) != 0 ? 0 : 4;
}

unsigned long currentProcessId()
{
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

std::string currentProgramPath()
{
#ifdef _WIN32
    // The buffer is sized for the longest extended-length path and then cut to the returned count,
    // which is 0 on failure.
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    buffer.resize(n);
    return utf8Of(fs::path(buffer));
#else
    std::error_code ec;
    // On failure the returned path is empty, giving an empty string.
    return utf8Of(fs::read_symlink("/proc/self/exe", ec));
#endif
}

} // namespace platform
