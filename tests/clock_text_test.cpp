/*
 * Checks how a record's time text is read into a wall time and a UTC offset, and how clocks, dates
 * and durations are written.
 */
#include "report/clock_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ClockText, ReadsTheRecordsClock)
{
    // The clock stays as written, whatever the offset: 19:04:05 at +01:00 and at -03:30 give the
    // same wall time. The sign covers the minutes too, so -03:30 is -(3 * 60 + 30) = -210.
    // Decimals are a fraction of a second: .1 is 100 ms, and digits after the third are cut.
    const struct {
        const char* text;
        bool valid;
        const char* clock; // formatClock of the wall time, with milliseconds
        const char* date;
        int offsetMinutes;
    } rows[] = {
        {"2026-12-22T19:04:05.123+01:00", true, "19:04:05.123", "2026-12-22", 60},
        {"2026-12-22T19:04:05.123-03:30", true, "19:04:05.123", "2026-12-22", -210},
        {"2026-12-22T19:04:05.123Z", true, "19:04:05.123", "2026-12-22", 0},
        {"2026-12-22T19:04:05+0545", true, "19:04:05.000", "2026-12-22", 345},
        {"2026-12-22T19:04:05.1+01", true, "19:04:05.100", "2026-12-22", 60},
        {"2026-12-22T19:04:05.123456+01:00", true, "19:04:05.123", "2026-12-22", 60},
        {"2024-02-29T00:00:00.000+00:00", true, "00:00:00.000", "2024-02-29", 0},
        {"1969-12-31T23:59:59.999+00:00", true, "23:59:59.999", "1969-12-31", 0},
        // not a moment of a record
        {"2026-12-22 19:04:05.123+01:00", false, "", "", 0},
        {"2026-12-22T19:04:05.123", false, "", "", 0}, // no offset: whose clock?
        {"2026-13-22T19:04:05.123+01:00", false, "", "", 0},
        {"2026-12-22T24:04:05.123+01:00", false, "", "", 0},
        {"2026-12-22T19:04:05.+01:00", false, "", "", 0},
        {"2026-12-22T19:04:05.123+01:00x", false, "", "", 0},
        {"", false, "", "", 0},
    };
    for (const auto& row : rows) {
        const auto time = parseRecordTime(row.text);
        // Has to be an ASSERT: it ends the test on a mismatch, before an empty result could be
        // read below.
        ASSERT_EQ(time.has_value(), row.valid) << row.text;
        if (!time)
            continue;
        EXPECT_EQ(formatClock(time->wallMs, true), row.clock) << row.text;
        EXPECT_EQ(formatDate(time->wallMs), row.date) << row.text;
        EXPECT_EQ(time->utcOffsetMinutes, row.offsetMinutes) << row.text;
    }
    // The same moment written in two zones.
    EXPECT_EQ(parseRecordTime("2026-12-22T19:04:05.123+01:00")->utcMs(),
              parseRecordTime("2026-12-22T18:04:05.123Z")->utcMs());
}

TEST(ClockText, Durations)
{
    // The unit is chosen after rounding: 59949 gives 59.9 s, but 59950 would round to 60.0 s and
    // so becomes 1 min 00 s. Likewise 3599500 rounds to 3600 s and moves on to hours.
    const struct {
        std::int64_t ms;
        const char* text;
    } rows[] = {
        {0, "0 ms"},
        {999, "999 ms"},
        {1000, "1.0 s"},
        {4899, "4.9 s"},
        {59949, "59.9 s"},
        {59950, "1 min 00 s"},
        {61499, "1 min 01 s"},
        {3599499, "59 min 59 s"},
        {3599500, "1 h 00 min"},
        {28800000, "8 h 00 min"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(formatDuration(row.ms), row.text) << row.ms;
}

} // namespace
