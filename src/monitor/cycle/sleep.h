#pragma once

#include <cstdint>

/// Something to look at while sleeping: `look(context)` every `everyMs`.
struct SleepWatch {
    std::uint32_t everyMs;
    void (*look)(void* context);
    void* context;
};

/// Waits at least `milliseconds` on a monotonic clock, returning early only once an end has
/// been asked for. With a watch, it is looked at every watch->everyMs of the wait, never at
/// its deadline (what follows the sleep looks then). The pulses of the haptic patterns playing
/// are made during it, each when it is due.
void sleepUnlessEnding(std::uint32_t milliseconds, const SleepWatch* watch = nullptr);
