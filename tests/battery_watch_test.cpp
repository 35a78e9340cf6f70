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
    // In the last row 0.2001 is still above 20 %, while 0.1001 brings the line for 20 and not yet
    // the one for 10.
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
        // Starts with nothing said and must outlive the reads of its row: reset for each read, it
        // would let 0.18 after 0.2 bring a second line.
        std::uint8_t warned = 0;
        for (std::size_t i = 0; i < row.reads.size(); ++i) {
            const Read& read = row.reads[i];
            EXPECT_EQ(noteBatteryWarning(warned, read.level, read.charging), read.line)
                << row.name << ", read " << i << " (" << read.level << ")";
        }
    }
}


// A device that can be watched on a hand-made table.
void watch(CycleDevices& devices, vr::TrackedDeviceIndex_t index, BodySlot slot, float level,
           bool charging)
{
    devices.watched |= std::uint64_t{1} << index;
    devices.slots[index] = slot;
    devices.batteries[index] = {true, true, charging, level};
}

// Each slot's lowest level of the devices watched now; LowBattery from any of them at or
// below the low level that is not charging.
TEST(BatteryParams, LowestLevelPerSlotOfTheWatchedDevicesOnly)
{
    CycleDevices devices;
    EXPECT_EQ(batteryParamsOf(devices).slotsWithLevel, 0u);

    watch(devices, 1, LeftHand, 0.8f, false);
    watch(devices, 3, LeftFoot, 0.6f, false);
    watch(devices, 4, LeftFoot, 0.4f, false);    // the slot's lowest counts
    watch(devices, 5, RightFoot, 0.15f, true);   // low, but charging
    watch(devices, 6, Waist, 0.1f, false);
    devices.watched &= ~(std::uint64_t{1} << 6); // gone this cycle: its level no longer counts
    watch(devices, 7, Chest, 0.9f, false);
    devices.batteries[7].known = false;          // no level read since it connected
    watch(devices, 8, kBodySlotCount, 0.05f, false); // a slot the parameters have no room for

    BatteryParams params = batteryParamsOf(devices);
    EXPECT_EQ(params.slotsWithLevel, (1u << LeftHand) | (1u << LeftFoot) | (1u << RightFoot));
    EXPECT_FLOAT_EQ(params.levels[LeftHand], 0.8f);
    EXPECT_FLOAT_EQ(params.levels[LeftFoot], 0.4f);
    EXPECT_FLOAT_EQ(params.levels[RightFoot], 0.15f);
    EXPECT_FALSE(params.low);

    devices.batteries[5].charging = false;
    params = batteryParamsOf(devices);
    EXPECT_TRUE(params.low);
}

// The level a gone device's alert and line name: the last one read, in whole percent.
TEST(BatteryParams, LastPercentIsTheLastLevelReadEvenWhenGone)
{
    CycleDevices devices;
    EXPECT_EQ(lastBatteryPercent(devices, 2), -1);
    watch(devices, 2, RightHand, 0.354f, false);
    EXPECT_EQ(lastBatteryPercent(devices, 2), 35);
    devices.watched = 0;
    EXPECT_EQ(lastBatteryPercent(devices, 2), 35);
    EXPECT_EQ(lastBatteryPercent(devices, kCycleDeviceCount), -1);
}

} // namespace
