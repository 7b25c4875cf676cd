#include "platform/Secrets.h"

#ifdef _WIN32
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <string.h>
#  include <sys/resource.h>
#  ifdef __linux__
#    include <sys/prctl.h>
#  endif
#endif

namespace platform {

#ifdef _WIN32

void disableCoreDumps()
{
}

void wipeMemory(void* p, std::size_t n)
{
    if (p && n)
        SecureZeroMemory(p, n);
}

#else

void disableCoreDumps()
{
    const struct rlimit none {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
#  ifdef __linux__
    // Also covers a core handed to a program (a "|" core pattern), which the
    // size limit does not stop, and keeps ptrace and /proc/<pid>/mem closed.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#  endif
}

void wipeMemory(void* p, std::size_t n)
{
    if (p && n)
        ::explicit_bzero(p, n);
}

#endif

} // namespace platform
