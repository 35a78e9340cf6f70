#include "osc/battery_datagram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(BatteryDatagram, LevelGoldenBytes)
{
    using namespace std::string_literals;
    const struct {
        BodySlot slot;
        float level;
        std::string expected;
    } rows[] = {
        // "/avatar/parameters/OSClstrk/LeftFootBattery" is 43 characters: terminator at 43,
        // address ends at 44; ",f" and fill; 0.18f is 0x3E3851EC, most significant byte first.
        {LeftFoot, 0.18f, "/avatar/parameters/OSClstrk/LeftFootBattery\0,f\0\0\x3E\x38\x51\xEC"s},
        // The longest, 48 characters: the terminator takes a word of its own, 60 bytes in all.
        {RightShoulder, 1.0f,
         "/avatar/parameters/OSClstrk/RightShoulderBattery\0\0\0\0,f\0\0\x3F\x80\0\0"s},
        {Waist, 0.0f, "/avatar/parameters/OSClstrk/WaistBattery\0\0\0\0,f\0\0\0\0\0\0"s},
        {Chest, 0.5f, "/avatar/parameters/OSClstrk/ChestBattery\0\0\0\0,f\0\0\x3F\0\0\0"s},
    };
    for (const auto& row : rows) {
        BatteryLevelDatagrams datagrams;
        for (BatteryLevelDatagram& datagram : datagrams)
            datagram.bytes.fill(0xAA); // so an unwritten byte shows
        buildBatteryLevelDatagrams(datagrams);
        setBatteryLevel(0.77f, datagrams[row.slot]); // a value before, overwritten
        setBatteryLevel(row.level, datagrams[row.slot]);
        const BatteryLevelDatagram& datagram = datagrams[row.slot];
        EXPECT_EQ(std::vector<std::uint8_t>(datagram.bytes.begin(),
                                            datagram.bytes.begin() + datagram.size),
                  bytesOf(row.expected))
            << bodySlotName(row.slot) << " " << row.level;
        EXPECT_EQ(datagram.size % 4, 0u);
    }
}

TEST(BatteryDatagram, LowBatteryGoldenBytes)
{
    using namespace std::string_literals;
    SlotParamDatagram datagram;
    datagram.bytes.fill(0xAA);
    buildLowBatteryDatagram(datagram);
    const auto sent = [&] {
        return std::vector<std::uint8_t>(datagram.bytes.begin(),
                                         datagram.bytes.begin() + datagram.size);
    };
    // 38 characters, terminator and one byte of fill, then the argument-less Bool tag.
    EXPECT_EQ(sent(), bytesOf("/avatar/parameters/OSClstrk/LowBattery\0\0,F\0\0"s));
    setLowBattery(true, datagram);
    EXPECT_EQ(sent(), bytesOf("/avatar/parameters/OSClstrk/LowBattery\0\0,T\0\0"s));
    setLowBattery(false, datagram);
    EXPECT_EQ(sent(), bytesOf("/avatar/parameters/OSClstrk/LowBattery\0\0,F\0\0"s));
}

} // namespace
