/*
 * Encodes the set of lost slots as one fixed-size OSC message, rewriting every byte, so the buffer
 * needs no preparation.
 */
#include "osc/lost_mask_datagram.h"

#include <cstring>

void encodeLostMask(LostMask mask, LostMaskDatagram& datagram)
{
    constexpr std::size_t kAddressLength = 27;
    static_assert(sizeof("/avatar/parameters/OSClstrk") - 1 == kAddressLength);

    std::memcpy(datagram.data(), kOscAddress, kAddressLength);
    datagram[27] = 0; // the address's terminator ends exactly on a 4-byte boundary

    datagram[28] = ',';
    datagram[29] = 'i';
    datagram[30] = 0;
    datagram[31] = 0;

    // int32 argument, big-endian
    datagram[32] = 0;
    datagram[33] = 0;
    datagram[34] = static_cast<std::uint8_t>((mask >> 8) & 0xFF);
    // Slots 0 and 9 make the mask 0x0201, sent as 00 00 02 01.
    datagram[35] = static_cast<std::uint8_t>(mask & 0xFF);
}
