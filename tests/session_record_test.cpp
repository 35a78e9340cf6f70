/*
 * Checks that one fixed moment is written as local time with the right UTC offset in several time
 * zones, and as a file stamp.
 */
#include "record/session_record.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using test_helpers::TimeZone;

TEST(SessionRecordTime, LocalIsoWithOffset)
{
    // 2026-12-22 18:04:05.123 UTC
    const std::int64_t moment = 1797962645123;
    const struct {
        const char* zone;
        const char* expected;
    } rows[] = {
        {"UTC0", "2026-12-22T18:04:05.123+00:00"},
        {"CET-1", "2026-12-22T19:04:05.123+01:00"},
        {"EST5", "2026-12-22T13:04:05.123-05:00"},
        {"IST-5:30", "2026-12-22T23:34:05.123+05:30"},
        {"NST3:30", "2026-12-22T14:34:05.123-03:30"},
    };
    for (const auto& row : rows) {
        // POSIX zone strings count west as positive, so "EST5" gives -05:00 and "IST-5:30" gives
        // +05:30.
        TimeZone zone(row.zone);
        EXPECT_STREQ(formatIsoLocalTime(moment).data(), row.expected) << row.zone;
    }
    TimeZone zone("UTC0");
    // Five milliseconds must be padded to ".005".
    EXPECT_STREQ(formatIsoLocalTime(moment - 123 + 5).data(), "2026-12-22T18:04:05.005+00:00");
    EXPECT_EQ(formatFileStamp(moment), "20261222-180405");
}

} // namespace
