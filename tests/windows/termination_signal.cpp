// A request to end the program on Windows: a console control event sets the
// termination event. The test program starts itself again as a child with a
// console of its own and no window (CREATE_NO_WINDOW), where the child raises
// the events against itself; the child's exit code tells what it saw.
#include "platform/TerminationSignal.h"

#include "WinTestSupport.h"

#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <cstring>

namespace {

enum ChildResult : DWORD {
    Passed = 0,
    NoEvent = 10,
    NoConsole = 11,
    CtrlCMissed = 12,
    ReclaimMissed = 13,
    SpuriousWake = 14,
};

// Another handler, as a library registered after ours might: it answers
// "handled", so handlers registered before it are not asked.
BOOL WINAPI swallow(DWORD)
{
    return TRUE;
}

DWORD child()
{
    HANDLE event = static_cast<HANDLE>(platform::installTerminationEvent());
    if (!event || platform::installTerminationEvent() != event)
        return NoEvent;
    if (WaitForSingleObject(event, 0) != WAIT_TIMEOUT)
        return SpuriousWake;
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        return NoConsole;
    if (WaitForSingleObject(event, 10000) != WAIT_OBJECT_0)
        return CtrlCMissed;
    // Auto-reset: one request, one wake.
    if (WaitForSingleObject(event, 0) != WAIT_TIMEOUT)
        return SpuriousWake;

    SetConsoleCtrlHandler(swallow, TRUE);
    platform::reclaimTerminationSignals();
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) || WaitForSingleObject(event, 10000) != WAIT_OBJECT_0)
        return ReclaimMissed;
    return Passed;
}

DWORD runChild()
{
    const std::wstring self = wintest::ownPath();
    std::wstring command = L"\"" + self + L"\" --termination-child";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &si, &pi))
        return 1000 + GetLastError();
    DWORD code = 2000;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 3000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

} // namespace

TEST_CASE("Ctrl+C sets the termination event, also after a library took the events")
{
    CHECK(platform::installTerminationPipe() == -1);
    CHECK(runChild() == Passed);
}

// The child role runs before doctest, which would take the arguments as its own.
int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--termination-child") == 0)
        return int(child());
    return doctest::Context(argc, argv).run();
}
