/*
 * Lays out the battery messages once and afterwards changes only their values in place. The build
 * functions share writeAddressAndTag and store the offsets that setBatteryLevel and setLowBattery
 * write to, so building must come first.
 */
#include "osc/battery_datagram.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kPrefixLength = 27; // "/avatar/parameters/OSClstrk"

std::size_t paddedToFour(std::size_t size)
{
    // Rounds up to a multiple of four: 49 becomes 52, while 52 stays.
    return (size + 3) & ~std::size_t{3};
}

/// Writes "/avatar/parameters/OSClstrk/<name><suffix>", its terminator and fill, then the type
/// tag `tag` with its terminator and fill; returns where the tag's letter is.
template <std::size_t N>
std::size_t writeAddressAndTag(std::array<std::uint8_t, N>& bytes, std::string_view name,
                               std::string_view suffix, char tag)
{
    // These zeros later serve as terminators, fill and the initial level of 0.
    bytes.fill(0);
    std::uint8_t* out = bytes.data();
    std::memcpy(out, kOscAddress, kPrefixLength);
    out[kPrefixLength] = '/';
    std::memcpy(out + kPrefixLength + 1, name.data(), name.size());
    std::memcpy(out + kPrefixLength + 1 + name.size(), suffix.data(), suffix.size());
    // The last 1 counts the terminator before rounding, so at least one zero follows the address.
    // "LowBattery" gives 27 + 1 + 10 + 0 + 1 = 39, padded to 40: the comma is at 40 and the letter
    // at 41.
    const std::size_t addressEnd =
        paddedToFour(kPrefixLength + 1 + name.size() + suffix.size() + 1);
    out[addressEnd] = ',';
    out[addressEnd + 1] = static_cast<std::uint8_t>(tag);
    return addressEnd + 1;
}

} // namespace

void buildBatteryLevelDatagrams(BatteryLevelDatagrams& datagrams)
{
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot) {
        BatteryLevelDatagram& datagram = datagrams[slot];
        const std::size_t tagAt =
            writeAddressAndTag(datagram.bytes, bodySlotName(slot), "Battery", 'f');
        // The tag ",f" with its terminator and fill is one word; the float follows it.
        datagram.valueOffset = tagAt + 3;
        // For "RightShoulderBattery" the letter is at 53, the float at 56 and the size is 60, the
        // full capacity.
        datagram.size = datagram.valueOffset + 4;
    }
}

void setBatteryLevel(float level, BatteryLevelDatagram& datagram)
{
    static_assert(sizeof(float) == 4, "OSC's float is IEEE 754 single precision");
    std::uint32_t bits = 0;
    std::memcpy(&bits, &level, sizeof bits);
    std::uint8_t* out = datagram.bytes.data() + datagram.valueOffset;
    // Shifting gives the same order on any host: 1.0f is 0x3F800000 and goes out as 3F 80 00 00.
    out[0] = static_cast<std::uint8_t>(bits >> 24);
    out[1] = static_cast<std::uint8_t>(bits >> 16);
    out[2] = static_cast<std::uint8_t>(bits >> 8);
    out[3] = static_cast<std::uint8_t>(bits);
}

void buildLowBatteryDatagram(SlotParamDatagram& datagram)
{
    datagram.tagOffset = writeAddressAndTag(datagram.bytes, "LowBattery", "", 'F');
    // The letter and two zeros complete the tag's word: 41 + 3 = 44.
    datagram.size = datagram.tagOffset + 3;
}

void setLowBattery(bool low, SlotParamDatagram& datagram)
{
    datagram.bytes[datagram.tagOffset] = low ? 'T' : 'F';
}
