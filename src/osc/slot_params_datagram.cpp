#include "osc/slot_params_datagram.h"

#include <cstring>

namespace {

std::size_t paddedToFour(std::size_t size)
{
    return (size + 3) & ~std::size_t{3};
}

} // namespace

void buildSlotParamDatagrams(SlotParamDatagrams& datagrams)
{
    constexpr std::size_t kPrefixLength = 27; // "/avatar/parameters/OSClstrk"
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot) {
        SlotParamDatagram& datagram = datagrams[slot];
        const std::string_view name = bodySlotName(slot);
        datagram.bytes.fill(0);

        std::memcpy(datagram.bytes.data(), kOscAddress, kPrefixLength);
        datagram.bytes[kPrefixLength] = '/';
        std::memcpy(datagram.bytes.data() + kPrefixLength + 1, name.data(), name.size());
        // The address's terminator, then zeros up to the next multiple of 4 (already zero).
        const std::size_t addressEnd = paddedToFour(kPrefixLength + 1 + name.size() + 1);

        datagram.bytes[addressEnd] = ',';
        datagram.tagOffset = addressEnd + 1;
        datagram.bytes[datagram.tagOffset] = 'F';
        // The type tag's terminator and fill to 4 bytes; a boolean carries no argument bytes.
        datagram.size = addressEnd + 4;
    }
}

void setSlotParamValues(LostMask mask, SlotParamDatagrams& datagrams)
{
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot) {
        SlotParamDatagram& datagram = datagrams[slot];
        datagram.bytes[datagram.tagOffset] = (mask >> slot) & 1u ? 'T' : 'F';
    }
}
