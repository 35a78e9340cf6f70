#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

/// A set of body slots, bit s for slot s.
using LostMask = std::uint32_t;

/// OSC address of the avatar parameter that receives the mask.
constexpr const char* kOscAddress = "/avatar/parameters/OSClstrk";

/// Size of the one OSC message: address with its terminator (28), type tag ",i" with fill (4),
/// and the int32 argument (4).
constexpr std::size_t kLostMaskDatagramSize = 36;

using LostMaskDatagram = std::array<std::uint8_t, kLostMaskDatagramSize>;

/// Writes the OSC message that sets the parameter to `mask` into all 36 bytes of `datagram`.
/// Only the low 16 bits of the value are carried; a mask has at most 12.
void encodeLostMask(LostMask mask, LostMaskDatagram& datagram);
