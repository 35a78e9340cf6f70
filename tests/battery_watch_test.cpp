#include "monitor/cycle/battery_watch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One device's reads in order, and whether each warrants a "battery N %" line.
TEST(BatteryWarning, EachLevelOnceUntilAboveTheRearmLevelOrCharging)
{
    struct Read {
        float level;
        bool charging;
        bool line;
    };
    const struct {
        const char* name;
        std::vector<Read> reads;
    } rows[] = {
        {"down by steps", {{0.5f, false, false}, {0.2f, false, true}, {0.18f, false, false},
                           {0.1f, false, true}, {0.07f, false, false}, {0.05f, false, true},
                           {0.01f, false, false}, {0.0f, false, false}}},
        {"several at once", {{0.04f, false, true}, {0.03f, false, false}}},
        {"20 then 5: one line for 10 and 5", {{0.19f, false, true}, {0.05f, false, true},
                                              {0.04f, false, false}}},
        {"between 20 and 25 does not rearm", {{0.18f, false, true}, {0.24f, false, false},
                                              {0.18f, false, false}, {0.09f, false, true}}},
        {"above 25 rearms", {{0.18f, false, true}, {0.26f, false, false}, {0.18f, false, true}}},
        {"charging: no line, and rearms", {{0.1f, true, false}, {0.1f, false, true},
                                           {0.1f, true, false}, {0.09f, false, true}}},
        {"just above a level", {{0.2001f, false, false}, {0.1001f, false, true}}},
    };
    for (const auto& row : rows) {
        std::uint8_t warned = 0;
        for (std::size_t i = 0; i < row.reads.size(); ++i) {
            const Read& read = row.reads[i];
            EXPECT_EQ(noteBatteryWarning(warned, read.level, read.charging), read.line)
                << row.name << ", read " << i << " (" << read.level << ")";
        }
    }
}

} // namespace
