#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts the program at `path` with `args` (without the program name) in place
// of this process. POSIX: the process image is replaced and keeps its id, so
// whoever waits for the program goes on waiting; on success the call does not
// return. Windows: the program is started and true is returned; the caller
// then ends. False when it could not be started. Paths are UTF-8.
bool restartAs(const std::string& path, const std::vector<std::string>& args);

} // namespace platform
