// Checks the Windows console signal handling of src/monitor/ending/end_triggers_win32.cpp in-process.
//
// Ctrl+C reaches the program under wine from outside (the end-to-end tests send it), but
// Ctrl+Break cannot be delivered that way, so this program covers it: it installs the program's
// triggers and runs kernel32's CtrlRoutine with CTRL_BREAK_EVENT on a new thread, as the console
// does, while the main thread sleeps the longest interval there is. Then it delivers Ctrl+C the
// same way with no end under way, which must end the process at once from that thread: the first
// event's notice (SIGBREAK's number, 21), the zero datagram, status 0. Prints one line per failed check and exits 1 on any; "console signals: ok" once the
// checks before the forced end have passed.

#include "monitor/ending/end_triggers.h"
#include "monitor/ending/shutdown.h"
#include "monitor/cycle/sleep.h"
#include "osc/send.h"

#include <windows.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace {

int gFailures = 0;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++gFailures;
    }
}

/// Runs the console's control routine in this process, as the console does for a key press:
/// on a new thread, through every handler installed.
void deliverConsoleEvent(DWORD event)
{
    const FARPROC address = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine");
    check(address != nullptr, "kernel32 has CtrlRoutine");
    if (address == nullptr)
        return;
    const auto routine =
        reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(address));
    const HANDLE thread = CreateThread(nullptr, 0, routine,
                                       reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)),
                                       0, nullptr);
    check(thread != nullptr, "the control routine starts");
    if (thread == nullptr)
        return;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

} // namespace

int main()
{
    static_assert(SIGBREAK == 21, "the notice prints this number");
    prepareEndDatagrams(false, false);
    prepareEnding({});
    installEndTriggers();

    // No signal yet: the sleep lasts at least its interval.
    const auto start = std::chrono::steady_clock::now();
    sleepUnlessEnding(250);
    check(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(250),
          "a sleep without a signal waits its whole interval");
    check(!endRequested(), "no end asked for before a signal");

    // The longest interval (4294967295 ms, the value of INFINITE) must still end on a signal.
    std::thread breaker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        deliverConsoleEvent(CTRL_BREAK_EVENT);
    });
    sleepUnlessEnding(UINT32_MAX);
    breaker.join();
    check(endRequested(), "Ctrl+Break asks for the end");

    // Once an end is asked for, a sleep returns at once, however long its interval.
    sleepUnlessEnding(UINT32_MAX);

    if (gFailures != 0) {
        std::printf("console signals: FAILED\n");
        return 1;
    }
    std::printf("console signals: ok\n");
    std::fflush(stdout);

    // The main thread never gets to the orderly end, as in a runtime call that does not return,
    // so a second Ctrl+C ends the process from the thread it arrives on. The handler is the
    // console's own, so nothing puts a default action in its place between the two.
    std::thread again([] { deliverConsoleEvent(CTRL_C_EVENT); });
    again.join();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::printf("FAILED: the second signal did not end the process\n");
    return 1;
}
