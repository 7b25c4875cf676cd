#pragma once

// Text the console's command-line forms print is UTF-8. A Windows console
// shows the bytes in its own code page (949 on the stores' computers) unless
// told otherwise; elsewhere terminals take UTF-8 already.
namespace platform {

void useUtf8ConsoleOutput();

} // namespace platform
