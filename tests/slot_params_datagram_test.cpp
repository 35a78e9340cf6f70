#include "osc/slot_params_datagram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> sent(const SlotParamDatagram& datagram)
{
    return {datagram.bytes.begin(), datagram.bytes.begin() + datagram.size};
}

TEST(SlotParamDatagram, GoldenBytes)
{
    using namespace std::string_literals;
    const struct {
        BodySlot slot;
        LostMask mask;
        std::string expected;
    } rows[] = {
        // "/avatar/parameters/OSClstrk/Waist" is 33 characters: its terminator and 2 bytes of
        // fill end the address at 36; then ",F" or ",T" with terminator and fill. No argument.
        {Waist, 0, "/avatar/parameters/OSClstrk/Waist\0\0\0,F\0\0"s},
        {Waist, 1u << Waist, "/avatar/parameters/OSClstrk/Waist\0\0\0,T\0\0"s},
        // The longest name, 41 characters: terminator and 2 bytes of fill, 48 bytes in all.
        {RightShoulder, 0, "/avatar/parameters/OSClstrk/RightShoulder\0\0\0,F\0\0"s},
        {RightShoulder, 1u << RightShoulder, "/avatar/parameters/OSClstrk/RightShoulder\0\0\0,T\0\0"s},
        // 36 characters: the terminator needs a word of its own, 3 bytes of fill with it.
        {LeftHand, 1u << LeftHand, "/avatar/parameters/OSClstrk/LeftHand\0\0\0\0,T\0\0"s},
        // Other slots' bits leave a slot false.
        {LeftFoot, ~(1u << LeftFoot) & 0xFFFu, "/avatar/parameters/OSClstrk/LeftFoot\0\0\0\0,F\0\0"s},
    };
    for (const auto& row : rows) {
        SlotParamDatagrams datagrams;
        for (SlotParamDatagram& datagram : datagrams)
            datagram.bytes.fill(0xAA); // so an unwritten byte shows
        buildSlotParamDatagrams(datagrams);
        setSlotParamValues(row.mask, datagrams);
        EXPECT_EQ(sent(datagrams[row.slot]), bytesOf(row.expected))
            << bodySlotName(row.slot) << " mask " << row.mask;
    }
}

TEST(SlotParamDatagram, EveryMessageIsWholeWordsAndFollowsTheMask)
{
    SlotParamDatagrams datagrams;
    buildSlotParamDatagrams(datagrams);
    for (const LostMask mask : {0u, 0xFFFu, 0b1010'0101'0011u}) {
        setSlotParamValues(mask, datagrams);
        for (BodySlot slot = 0; slot < kBodySlotCount; ++slot) {
            const SlotParamDatagram& datagram = datagrams[slot];
            const std::string address = "/avatar/parameters/OSClstrk/" + std::string(bodySlotName(slot));
            EXPECT_EQ(datagram.size % 4, 0u) << address;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(datagram.bytes.data())), address);
            EXPECT_EQ(datagram.bytes[datagram.size - 4], ',') << address;
            EXPECT_EQ(datagram.bytes[datagram.size - 3], (mask >> slot) & 1 ? 'T' : 'F') << address;
        }
    }
}

} // namespace
