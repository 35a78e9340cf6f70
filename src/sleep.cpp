#include "sleep.h"

#include "platform/signals.h"
#include "shutdown.h"

#include <chrono>
#include <climits>

void sleepUnlessEnding(std::uint32_t milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);

    while (!endRequested()) {
        const Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return;
        // Round up, so the wait never ends before the deadline; a wait that returns early
        // anyway goes round again, and long intervals go in pieces that every platform's
        // timeout can hold.
        const auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        waitForWake(leftMs > INT_MAX ? INT_MAX : static_cast<int>(leftMs));
    }
}
