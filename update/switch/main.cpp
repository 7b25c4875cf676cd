// TallyraAuthSwitch: completes the switch to a new release once the console
// that staged it has ended (see platform/ReleaseHandOver.h). Qt-free and
// linked statically on Windows, so that it holds no file of the console's
// folder while it replaces them.
//
//   TallyraAuthSwitch <process id of the console> [console arguments...]
#include "platform/ReleaseHandOver.h"

#include <string>
#include <vector>

#ifdef _WIN32
#  include <windows.h>
#  include <shellapi.h>
#endif

int main(int argc, char* argv[])
{
    std::vector<std::string> args;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    // The console's arguments may hold any character: take them as UTF-16.
    int n = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 1; i < n; ++i) {
            const int len = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            std::string s(std::size_t(len > 0 ? len - 1 : 0), '\0');
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, s.data(), len, nullptr, nullptr);
            args.push_back(s);
        }
        LocalFree(wide);
    }
#else
    args.assign(argv + 1, argv + argc);
#endif
    if (args.empty() || args[0].empty() || args[0].find_first_not_of("0123456789") != std::string::npos)
        return 2;
    const unsigned long pid = std::stoul(args[0]);
    args.erase(args.begin());
    return platform::runHandOver(platform::currentProgramPath(), pid, args);
}
