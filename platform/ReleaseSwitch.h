#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Puts a staged release in place of the installed one so that an interruption
// at any moment leaves one whole release: the old one, or the new one.
//
// Before the first move a journal lists every move the switch will make. Each
// installed file that the release replaces is moved into the backup folder,
// then the staged file takes its place (renames on one volume, so a running
// executable may be moved). When every move is done the journal says so. The
// backups stay until the new release has started and confirmed; a switch that
// fails half-way is undone at once, and one that was cut off (power, a killed
// process) is undone at the next start. Paths are UTF-8.
namespace platform {

struct ReleaseFolders
{
    std::string install; // the console's folder
    std::string stage;   // the new release's files, laid out as they go below install
    std::string backup;  // replaced files, kept until the new release has started
    std::string journal; // the switch's journal file
};

// Test hook, called before each move with its running number (from 0).
// Returning false makes that move fail as a failing rename would; throwing
// leaves everything as it is, as a process killed at that point would.
using ReleaseMoveHook = std::function<bool(std::size_t move)>;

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

// Run at start-up. `restored` receives the relative paths put back on a roll-back.
ReleaseRecovery recoverRelease(const ReleaseFolders& folders, std::vector<std::string>* restored = nullptr);

// Undoes a finished switch whose new release could not be started: the
// replaced files go back. False when the journal or a file is in the way.
bool undoRelease(const ReleaseFolders& folders);

// Removes a folder tree; best effort (a running program's file may stay).
void removeTree(const std::string& path);

} // namespace platform
