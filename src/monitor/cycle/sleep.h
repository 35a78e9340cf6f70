#pragma once

#include <chrono>
#include <cstdint>

/// Something to look at while sleeping: `look(context)` every `everyMs`.
struct SleepWatch {
    std::uint32_t everyMs;
    void (*look)(void* context);
    void* context;
};

/// Something the sleep wakes up for at moments of its own: `due()` the next one
/// (time_point::max() for none), `wake()` once it has come.
struct SleepWakeUp {
    std::chrono::steady_clock::time_point (*due)();
    void (*wake)();
};

/// Waits at least `milliseconds` on a monotonic clock, returning early only once an end has
/// been asked for. With a watch, it is looked at every watch->everyMs of the wait, never at
/// its deadline (what follows the sleep looks then). With a wake-up, it is woken for each of
/// its moments that comes during the wait, and the wait then goes on to its deadline.
void sleepUnlessEnding(std::uint32_t milliseconds, const SleepWatch* watch = nullptr,
                       const SleepWakeUp* wakeUp = nullptr);
