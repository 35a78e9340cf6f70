#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// A moment as a record writes it: the local clock and its offset from UTC.
struct RecordTime {
    /// Milliseconds since 1970-01-01 00:00 of the local clock, as if that clock were UTC, so
    /// clock times and dates come from plain arithmetic.
    std::int64_t wallMs = 0;
    std::int32_t utcOffsetMinutes = 0;

    std::int64_t utcMs() const { return wallMs - std::int64_t{utcOffsetMinutes} * 60000; }
};

/// Reads "2026-12-22T19:04:05.123+01:00": seconds' fraction optional (any number of digits,
/// milliseconds kept), offset as +hh:mm, +hhmm, +hh or Z.
std::optional<RecordTime> parseRecordTime(std::string_view text);

/// "19:04:05" of a wall clock moment; with milliseconds "19:04:05.123".
std::string formatClock(std::int64_t wallMs, bool withMilliseconds);

/// "19:04" of a wall clock moment.
std::string formatClockMinutes(std::int64_t wallMs);

/// "2026-12-22".
std::string formatDate(std::int64_t wallMs);

/// "UTC+01:00", "UTC-03:30", "UTC+00:00".
std::string formatUtcOffset(std::int32_t utcOffsetMinutes);

/// A length of time for people: "850 ms", "3.4 s", "4 min 05 s", "2 h 07 min".
std::string formatDuration(std::int64_t ms);

/// A share as a percentage with one decimal: "12.5 %".
std::string formatShare(double share);
