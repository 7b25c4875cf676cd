#pragma once

#include <string>
#include <vector>

// Running this program again, for a console that has to start afresh (its
// head-office session is closed for good).
namespace platform {

// The arguments this process was started with, as they were given (after the
// program's own name), before any library took some of them away. Empty when
// they cannot be read.
std::vector<std::string> ownArguments();

// Runs `program` with `arguments` in place of this process. POSIX: the process
// image is replaced (same process id, so a script or a virtual display that
// waits for the console keeps waiting for the new run); the new run starts with
// no signal blocked and no descriptor but the standard three, and this call
// returns only when it failed. Windows: a new process is started and the call
// returns true; the caller then ends. False when nothing could be started.
bool replaceProcess(const std::string& program, const std::vector<std::string>& arguments);

// Starts `program` with `arguments` as a process of its own, which inherits
// the environment and no handle but the standard ones; its process id, 0 when
// it could not be started. POSIX: a child of this process, to be waited for.
unsigned long startProcess(const std::string& program, const std::vector<std::string>& arguments);

} // namespace platform
