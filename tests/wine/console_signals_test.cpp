// Checks the Windows console signal handling of src/platform/signals_win32.cpp in-process.
//
// Ctrl+C reaches the program under wine from outside (the end-to-end tests send it), but
// Ctrl+Break cannot be delivered that way, so this program covers SIGBREAK: it installs the
// program's handlers and raises SIGBREAK from another thread, as the console does, while the main
// thread sleeps the longest interval there is. Prints one line per failed check; exits 1 on any.

#include "platform/signals.h"
#include "shutdown.h"
#include "sleep.h"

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
    installEndTriggers();

    // No signal yet: the sleep lasts at least its interval.
    const auto start = std::chrono::steady_clock::now();
    sleepUnlessEnding(250);
    check(std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(250),
          "a sleep without a signal waits its whole interval");
    check(!endRequested(), "nothing recorded before a signal");

    // The longest interval (4294967295 ms, the value of INFINITE) must still end on a signal.
    std::thread breaker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::raise(SIGBREAK);
    });
    sleepUnlessEnding(UINT32_MAX);
    breaker.join();
    check(endRequested(), "SIGBREAK recorded");

    // Once a signal is recorded, a sleep returns at once, however long its interval.
    sleepUnlessEnding(UINT32_MAX);

    std::printf("%s\n", gFailures == 0 ? "console signals: ok" : "console signals: FAILED");
    return gFailures == 0 ? 0 : 1;
}
