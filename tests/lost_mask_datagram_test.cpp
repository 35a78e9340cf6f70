#include "osc/lost_mask_datagram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

/// The whole datagram, spelled out field by field: its size is what these bytes add up to,
/// never the program's own constants.
std::vector<std::uint8_t> expectedDatagram(std::uint8_t high, std::uint8_t low)
{
    const std::string address = "/avatar/parameters/OSClstrk"; // 27 ASCII bytes
    std::vector<std::uint8_t> bytes(address.begin(), address.end());
    bytes.push_back(0); // address terminator, ending on a 4-byte boundary
    bytes.push_back(',');                               // type tag ",i"
    bytes.push_back('i');
    bytes.push_back(0); // type tag terminator
    bytes.push_back(0); // and fill to 4 bytes
    bytes.push_back(0); // int32, big-endian: bits 24-31
    bytes.push_back(0); // bits 16-23
    bytes.push_back(high);
    bytes.push_back(low);
    return bytes;
}

TEST(LostMaskDatagram, GoldenBytes)
{
    // One OSC message of 36 bytes and nothing else: a datagram of any other size, or with a
    // byte left unwritten, differs from the expected bytes.
    ASSERT_EQ(expectedDatagram(0, 0).size(), 36u);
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
        EXPECT_EQ(std::vector<std::uint8_t>(datagram.begin(), datagram.end()),
                  expectedDatagram(row.high, row.low))
            << "mask " << row.mask;
    }
}

} // namespace
