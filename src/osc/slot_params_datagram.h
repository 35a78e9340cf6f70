#pragma once

#include "classify.h"
#include "osc/lost_mask_datagram.h"

#include <array>
#include <cstddef>
#include <cstdint>

/// Room for the longest message: "/avatar/parameters/OSClstrk/RightShoulder" (41 characters)
/// with its terminator padded to 44, then the type tag ",T" or ",F" padded to 4.
constexpr std::size_t kSlotParamDatagramCapacity = 48;

/// One OSC message that sets a slot's Bool parameter: its address, and an argument-less
/// boolean type tag (T or F).
struct SlotParamDatagram {
    std::array<std::uint8_t, kSlotParamDatagramCapacity> bytes{};
    std::size_t size = 0;
    std::size_t tagOffset = 0; ///< where the 'T' or 'F' is
};

/// The twelve messages, in slot order.
using SlotParamDatagrams = std::array<SlotParamDatagram, kBodySlotCount>;

/// Writes the twelve messages, each false. Done once; a cycle only flips their tags.
void buildSlotParamDatagrams(SlotParamDatagrams& datagrams);

/// Sets each message to true while its slot's bit is set in `mask`, to false otherwise.
void setSlotParamValues(LostMask mask, SlotParamDatagrams& datagrams);
