#include "osc/lost_mask_datagram.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

LostMaskDatagram expectedDatagram(std::uint8_t high, std::uint8_t low)
{
    LostMaskDatagram expected{};
    std::memcpy(expected.data(), "/avatar/parameters/OSClstrk", 27); // address, 27 ASCII bytes
    expected[27] = 0;                                                // address terminator
    expected[28] = ',';                                              // type tag ",i"
    expected[29] = 'i';
    expected[30] = 0; // type tag terminator
    expected[31] = 0; // and fill to 4 bytes
    expected[32] = 0; // int32, big-endian: bits 24-31
    expected[33] = 0; // bits 16-23
    expected[34] = high;
    expected[35] = low;
    return expected;
}

TEST(LostMaskDatagram, GoldenBytes)
{
    const struct {
        LostMask mask;
        std::uint8_t high;
        std::uint8_t low;
    } rows[] = {
        {0, 0, 0},
        {5, 0, 5},         // LeftHand and LeftFoot
        {4095, 15, 255},   // all twelve slots
        {1u << 11, 8, 0},  // Chest alone
        {0x12345, 0x23, 0x45}, // only the low 16 bits are carried
    };
    for (const auto& row : rows) {
        LostMaskDatagram datagram;
        datagram.fill(0xAA); // so an unwritten byte shows
        encodeLostMask(row.mask, datagram);
        EXPECT_EQ(datagram, expectedDatagram(row.high, row.low)) << "mask " << row.mask;
    }
}

TEST(LostMaskDatagram, IsOneOscMessageOfThirtySixBytes)
{
    static_assert(kLostMaskDatagramSize == 36);
    EXPECT_EQ(std::strlen(kOscAddress), 27u);
    EXPECT_EQ(sizeof(LostMaskDatagram), 36u);
}

} // namespace
