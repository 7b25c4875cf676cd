#pragma once

#include "platform/ReleaseSwitch.h"

#include <string>
#include <vector>

// Handing the switch to a new release over to a process that holds none of
// the console's files.
//
// Windows lets nobody replace a running program or a loaded library, only
// rename it; the console cannot switch itself while it runs. So the console
// copies the small switch helper (TallyraAuthSwitch.exe, Qt-free and linked
// statically: it loads nothing from the console's folder) into the update's
// work folder, starts it with its own process id and ends. The helper waits
// for that process to end, runs the journalled switch (or the recovery of an
// interrupted one), and starts the installed console. The console started
// afterwards finds the switch confirmed or rolled back by the journal, as on
// any other start.
//
// The helper takes nothing but a process id to wait for (and the arguments it
// passes on to the console): every path comes from where the helper itself
// lies, so it only ever switches the console folder it sits in, with the
// release that folder's console has staged and checked, and starts only that
// folder's console.
namespace platform {

// "TallyraAuth" and "TallyraAuthSwitch", with ".exe" on Windows.
std::string consoleProgramName();
std::string switchHelperName();

// The update's work folder, right below the console's folder.
inline constexpr char ReleaseWorkFolder[] = "TallyraAuth.update";

// The folders of the update in the work folder below the console's folder.
ReleaseFolders releaseFoldersBelow(const std::string& install);

// Where the hand-over copy of the helper runs from: the work folder.
std::string handOverHelperPath(const ReleaseFolders& folders);


// Console side. Copies the installed helper into the work folder (so that the
// switch may replace the installed one, and a copy cut off half-way is never
// started). False, with a reason, when there is none to copy.
bool prepareHandOver(const ReleaseFolders& folders, std::string& error);

// Starts the prepared helper, telling it to wait for this process and then to
// start the console with `consoleArguments`. Its process id; 0 when it could
// not be started.
unsigned long startHandOver(const ReleaseFolders& folders, const std::vector<std::string>& consoleArguments);

// At a start of the console: a switch that was cut off is handed to the
// helper as well (its roll-back may have to replace this very program), and
// true tells the caller to end at once. False when there is nothing to hand
// over, when the helper cannot be started (the caller recovers in process),
// or when the helper has just tried and failed (environment
// TALLYRA_SWITCH_RECOVERY=failed): the console then runs as it is rather
// than starting the helper again and again.
bool handOverInterruptedSwitch(const std::string& install, const std::vector<std::string>& consoleArguments);

// Helper side, run by TallyraAuthSwitch with the path of its own program, the
// process id to wait for and the console's arguments. Waits (at most
// `waitMs`) for that process to end, finishes or undoes an interrupted switch,
// or runs the staged one, then starts the console. The exit code: 0 when the
// console was started, 2 when the helper does not lie in a console's work
// folder, 3 when the process did not end in time (nothing changed), 4 when
// the console cannot be started.
int runHandOver(const std::string& helperPath, unsigned long waitForProcess,
                const std::vector<std::string>& consoleArguments, const ReleaseMoveHook& hook = {},
                unsigned waitMs = 60000);

// This process's id and own program path (UTF-8).
unsigned long currentProcessId();
std::string currentProgramPath();

} // namespace platform
