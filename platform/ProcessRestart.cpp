/*
 * Lists this process's own arguments and starts a program either beside the caller (startProcess)
 * or in its place (replaceProcess). On Windows, UTF-8 strings are converted to UTF-16 and joined
 * into one quoted command line for CreateProcessW. On Windows, replaceProcess only starts the new
 * process and reports whether it started; the caller keeps running. On POSIX, the arguments come
 * from /proc/self/cmdline, startProcess uses posix_spawn, and replaceProcess marks inherited
 * descriptors close-on-exec and resets signals before execv.
 */
#include "platform/ProcessRestart.h"

#ifdef _WIN32

#include <windows.h>

#include <cstdlib>

namespace platform {
namespace {
std::wstring wide(const std::string& utf8)
{
    // MultiByteToWideChar fails on a zero length, so empty input returns at once; otherwise the
    // first call sizes the buffer and the second fills it.
    if (utf8.empty()) {
        return {};
    }
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const wchar_t* text)
{
    // A length of -1 makes the count include the terminating NUL, hence n - 1 characters kept, and
    // n <= 1 meaning an empty string or a failed conversion.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) {
        return {};
    }
    std::string out(std::size_t(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

// One argument quoted the way the C runtime splits a command line again.
void appendQuoted(std::wstring& line, const std::wstring& argument)
{
    // Arguments without a space, tab or quote go in as they are; an empty one still gets quotes so
    // that it is not lost.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    // Backslashes are held back and doubled only before a quote or the closing quote: "C:\my dir\"
    // becomes "C:\my dir\\" in quotes, and say "hi" becomes "say \"hi\"".
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}
} // namespace

std::vector<std::string> ownArguments()
{
    std::vector<std::string> out;
    // Index 0 is the program itself and is skipped; __wargv is the C runtime's wide argument
    // vector, checked for null.
    for (int i = 1; i < __argc && __wargv; ++i) {
        out.push_back(narrow(__wargv[i]));
    }
    return out;
}

unsigned long startProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    const std::wstring path = wide(program);
    std::wstring line;
    // The program path is also the first token of the line, so the child sees it as its own
    // argv[0].
    appendQuoted(line, path);
    for (const std::string& a : arguments) {
        line += L' ';
        appendQuoted(line, wide(a));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command-line buffer, hence the non-const line.data().
    if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        return 0;
    }
    // Both handles are closed at once: the child keeps running unwatched and only its id is
    // returned, with 0 standing for failure.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}

bool replaceProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    return startProcess(program, arguments) != 0;
}

} // namespace platform

#else

#include <csignal>
#include <dirent.h>
#include <spawn.h>
#include <fcntl.h>
#include <fstream>
#include <cstdlib>
#include <iterator>
#include <unistd.h>

// The current environment, handed to posix_spawn so the child inherits it.
extern char** environ;

namespace platform {

std::vector<std::string> ownArguments()
{
    // The file holds each argument followed by NUL: "pos\0-x\0" gives "pos" and "-x", and "pos" is
    // then dropped.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('\0', start);
        out.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (!out.empty()) {
        out.erase(out.begin()); // the program's own name
    }
    return out;
}

bool replaceProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // The pointers borrow from program and arguments, which outlive the exec call; const_cast only
    // fits exec's signature.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    // Libraries of this run (the database clients, the display connection) may
    // hold descriptors without close-on-exec, and the signals this run blocked
    // or took over would stay so in the new one.
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        // The directory's own descriptor is skipped. "." and ".." become 0 through atoi, so
        // together with 0 to 2 they are kept open and the new image keeps its standard streams.
        const int own = ::dirfd(fds);
        while (const dirent* entry = ::readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (fd > 2 && fd != own) {
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
        }
        ::closedir(fds);
    }
    // exec keeps ignored signals ignored and keeps the blocked mask, so both are reset here before
    // the image is replaced.
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) {
        ::signal(signalNumber, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    ::execv(program.c_str(), argv.data());
    // execv returns only when it fails; on success nothing after it runs.
    return false;
}

unsigned long startProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn reports failure as its return value, not through errno; the child is not waited
    // for here.
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return 0;
    }
    return static_cast<unsigned long>(pid);
}

} // namespace platform

#endif
