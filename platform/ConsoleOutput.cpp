/*
 * Switches the Windows console's output code page to UTF-8; elsewhere it does nothing.
 */
#include "platform/ConsoleOutput.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

void useUtf8ConsoleOutput()
{
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
}

} // namespace platform
