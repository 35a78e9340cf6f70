#include "monitor/cycle/sleep.h"

#include "monitor/ending/shutdown.h"
#include "platform/wake.h"

#include <algorithm>
#include <chrono>
#include <climits>

void sleepUnlessEnding(std::uint32_t milliseconds, const SleepWatch* watch,
                       const SleepWakeUp* wakeUp)
{
    using Clock = std::chrono::steady_clock;
    using Milliseconds = std::chrono::milliseconds;
    const Clock::time_point deadline = Clock::now() + Milliseconds(milliseconds);
    Clock::time_point nextLook =
        watch ? Clock::now() + Milliseconds(watch->everyMs) : Clock::time_point::max();

    while (!endRequested()) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return;
        if (now >= nextLook) {
            watch->look(watch->context);
            nextLook = now + Milliseconds(watch->everyMs);
            continue;
        }
        // What wakes the wait (the haptic patterns' pulses) is done in it, and the wait then goes
        // on to the deadline: it leaves the cycle's timing as it was.
        const Clock::time_point nextWake = wakeUp ? wakeUp->due() : Clock::time_point::max();
        if (now >= nextWake) {
            wakeUp->wake();
            continue;
        }
        // Round up, so the wait never ends before the deadline; a wait that returns early
        // anyway goes round again, and long intervals go in pieces that every platform's
        // timeout can hold.
        const auto leftMs =
            std::chrono::ceil<Milliseconds>(std::min({deadline, nextLook, nextWake}) - now)
                .count();
        waitForWake(leftMs > INT_MAX ? INT_MAX : static_cast<int>(leftMs));
    }
}
