#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>

/// Milliseconds since the Unix epoch on the system (wall) clock.
std::int64_t wallClockMilliseconds();

/// One cycle's clock readings, taken once so that everything the cycle prints or records about
/// a change carries the same time: the wall clock for the time of day, the steady clock for
/// spans.
struct CycleMoment {
    std::int64_t wallMs = 0;
    std::chrono::steady_clock::time_point steady{};
};
CycleMoment takeCycleMoment();

/// A moment in local time: the whole second, its local calendar time and the milliseconds
/// within it (0-999, truncated).
struct LocalMoment {
    std::time_t seconds = 0;
    std::tm local{};
    int milliseconds = 0;
};

/// The platform's local-time conversion of a moment given in milliseconds since the epoch; a
/// moment before the epoch still gets its own second and 0-999 ms.
LocalMoment localMoment(std::int64_t millisecondsSinceEpoch);

/// "2026-12-22T19:04:05.123+01:00": local time with milliseconds (truncated) and UTC offset.
using IsoTimeText = std::array<char, 32>;
IsoTimeText formatIsoLocalTime(std::int64_t millisecondsSinceEpoch);
