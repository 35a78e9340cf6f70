#pragma once

#include <cstdint>

/// Waits at least `milliseconds` on a monotonic clock, returning early only once an end has
/// been asked for.
void sleepUnlessEnding(std::uint32_t milliseconds);
