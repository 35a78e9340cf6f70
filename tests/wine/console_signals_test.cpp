// Checks the Windows console signal handling of src/monitor/end_triggers_win32.cpp in-process.
//
// Ctrl+C reaches the program under wine from outside (the end-to-end tests send it), but
// Ctrl+Break cannot be delivered that way, so this program covers SIGBREAK: it installs the
// program's triggers and raises SIGBREAK from another thread, as the console does, while the main
// thread sleeps the longest interval there is. Then it raises SIGINT with no end under way, which
// must end the process at once from that thread: the first signal's notice, the zero datagram,
// status 0. Prints one line per failed check and exits 1 on any; "console signals: ok" once the
// checks before the forced end have passed.

#include "monitor/end_triggers.h"
#include "monitor/shutdown.h"
#include "monitor/sleep.h"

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

} // namespace

int main()
{
    static_assert(SIGBREAK == 21, "the notice prints this number");
    prepareEnding(false);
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
        std::raise(SIGBREAK);
    });
    sleepUnlessEnding(UINT32_MAX);
    breaker.join();
    check(endRequested(), "SIGBREAK asks for the end");

    // Once an end is asked for, a sleep returns at once, however long its interval.
    sleepUnlessEnding(UINT32_MAX);

    if (gFailures != 0) {
        std::printf("console signals: FAILED\n");
        return 1;
    }
    std::printf("console signals: ok\n");
    std::fflush(stdout);

    // The main thread never gets to the orderly end, as in a runtime call that does not return,
    // so a second signal ends the process from the thread it arrives on. The handler must be
    // back in place after the first delivery: the C runtime's default would end the process
    // with status 3 and no zero datagram.
    std::thread again([] { std::raise(SIGINT); });
    again.join();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::printf("FAILED: the second signal did not end the process\n");
    return 1;
}
