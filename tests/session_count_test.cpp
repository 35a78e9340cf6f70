// When a session counts: worn time in all, never idle time, and the unknown level's late count.

#include "monitor/missing/session_count.h"

#include <gtest/gtest.h>

#include <openvr.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUnknown = vr::k_EDeviceActivityLevel_Unknown;
constexpr int kIdle = vr::k_EDeviceActivityLevel_Idle;
constexpr int kWorn = vr::k_EDeviceActivityLevel_UserInteraction;
constexpr int kWornTimeout = vr::k_EDeviceActivityLevel_UserInteraction_Timeout;
constexpr int kStandby = vr::k_EDeviceActivityLevel_Standby;
constexpr int kIdleTimeout = vr::k_EDeviceActivityLevel_Idle_Timeout;

/// Spans of one level, in seconds from the connection, looked at every 200 ms.
struct Span {
    int level;
    int seconds;
};

/// The second of the first look at which the session counts; -1 when it never does.
double secondCounted(const std::vector<Span>& spans)
{
    const Clock::time_point connected{};
    SessionCount count = startSessionCount(connected);
    int tenths = 0;
    double counted = -1;
    for (const Span& span : spans)
        for (int i = 0; i < span.seconds * 5; ++i, tenths += 2)
            if (noteHeadsetActivity(count, span.level, connected + std::chrono::milliseconds(tenths * 100))) {
                EXPECT_LT(counted, 0) << "counted twice";
                counted = tenths / 10.0;
            }
    return counted;
}

TEST(SessionCount, CountsAfterSixtySecondsWornInAllOrThreeMinutesOfNoWord)
{
    const struct {
        const char* what;
        std::vector<Span> spans;
        double counted;
    } cases[] = {
        {"worn from the start", {{kWorn, 100}}, 60.0},
        {"worn, half a second ago too", {{kWornTimeout, 100}}, 60.0},
        {"worn, then worn a moment ago", {{kWorn, 30}, {kWornTimeout, 70}}, 60.0},
        {"put down in between: worn time in all", {{kWorn, 20}, {kIdle, 50}, {kWorn, 60}}, 110.0},
        {"standby and its timeout are not worn", {{kWorn, 20}, {kStandby, 30}, {kIdleTimeout, 30}, {kWorn, 60}}, 120.0},
        {"never worn: never counts", {{kIdle, 400}}, -1},
        {"the runtime never says: three minutes", {{kUnknown, 400}}, 180.0},
        {"said idle once: no three-minute count", {{kUnknown, 10}, {kIdle, 1}, {kUnknown, 400}}, -1},
        {"unknown moments add no worn time", {{kWorn, 30}, {kUnknown, 100}, {kWorn, 40}}, 160.0},
        {"a level the header does not name says nothing", {{7, 400}}, 180.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(secondCounted(c.spans), c.counted) << c.what;
}

TEST(SessionCount, LooksFarApartCountOnlyTheWornOnes)
{
    // A long interval: the time from a worn look to the next counts, whatever that one says.
    const Clock::time_point connected{};
    SessionCount count = startSessionCount(connected);
    EXPECT_FALSE(noteHeadsetActivity(count, kWorn, connected + std::chrono::seconds(10)));
    EXPECT_FALSE(noteHeadsetActivity(count, kIdle, connected + std::chrono::seconds(50)));
    EXPECT_FALSE(noteHeadsetActivity(count, kWorn, connected + std::chrono::seconds(100)));
    EXPECT_TRUE(noteHeadsetActivity(count, kIdle, connected + std::chrono::seconds(120)));
    EXPECT_TRUE(count.counts);
    EXPECT_FALSE(noteHeadsetActivity(count, kWorn, connected + std::chrono::seconds(200)));
}

} // namespace
