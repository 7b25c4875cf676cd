#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Puts a staged release in place of the installed one so that an interruption
// at any moment (a killed process, a power cut) leaves the console's folder
// with a startable console, and the next start of it makes the folder one
// whole release again: the old one, or the new one.
//
// Before the first change a journal lists every file the switch will touch.
// Each installed file that the release replaces is first kept in the backup
// folder as a second name of the same file (a hard link; a copy finished under
// a temporary name where links are not available), then the staged file is
// renamed over it: one atomic step, so the name never goes missing, not even
// for the running executable. When every file is in place the journal says so.
// The backups stay until the new release has started and confirmed; a switch
// that fails half-way is undone at once, and one that was cut off is undone at
// the next start, by whichever release's executable is in place then. Each
// step of the recovery may itself be cut off and is repeated at the start
// after. Paths are UTF-8.
//
// On Windows a file that a running program has open cannot be renamed over
// (its own executable, its libraries): there the switch must run once the old
// release's process has ended.
namespace platform {

struct ReleaseFolders
{
    std::string install; // the console's folder
    std::string stage;   // the new release's files, laid out as they go below install
    std::string backup;  // replaced files, kept until the new release has started
    std::string journal; // the switch's journal file
};

// Test hook, called before each file operation of a switch, a recovery or an
// undo (journal write, link or copy, rename, folder made or removed, file or
// tree deleted) with its running number (from 0). Returning false makes that
// operation fail as a failing system call would; a hook that ends the process
// or throws leaves everything as a process killed at that point would.
using ReleaseMoveHook = std::function<bool(std::size_t step)>;

// Moves the staged release into place. False (with a reason in `error`) when it
// could not: everything it did is undone and the old release is installed.
// `moved` receives the relative paths (with '/') that were put in place.
bool switchRelease(const ReleaseFolders& folders, std::string& error, std::vector<std::string>* moved = nullptr,
                   const ReleaseMoveHook& hook = {});

enum class ReleaseRecovery {
    None,       // no switch was under way
    Confirmed,  // a finished switch: the new release runs, its backups went
    RolledBack, // a switch was cut off: the old release is back in place
    Failed      // the journal could not be read or the old files not restored
};

// Where the journal says a switch stands (read with the same rules as the
// recovery's, so both judge a journal alike).
enum class SwitchState {
    None,      // no journal
    Switching, // a switch was cut off: the recovery must put one release back
    Switched,  // the new release is in; its backups wait to be removed
    Unreadable
};
SwitchState switchState(const ReleaseFolders& folders);

// Run at start-up. `restored` receives the relative paths put back on a roll-back.
ReleaseRecovery recoverRelease(const ReleaseFolders& folders, std::vector<std::string>* restored = nullptr,
                               const ReleaseMoveHook& hook = {});

// Undoes a finished switch whose new release could not be started: the
// replaced files go back. False when the journal or a file is in the way.
bool undoRelease(const ReleaseFolders& folders, const ReleaseMoveHook& hook = {});

// Removes a folder tree; best effort (a running program's file may stay).
void removeTree(const std::string& path);

} // namespace platform
