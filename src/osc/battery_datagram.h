#pragma once

#include "classify.h"
#include "osc/slot_params_datagram.h"

#include <array>
#include <cstddef>
#include <cstdint>

/// Room for the longest message: "/avatar/parameters/OSClstrk/RightShoulderBattery" (48
/// characters) with its terminator padded to 52, the type tag ",f" padded to 4, the float's 4.
constexpr std::size_t kBatteryLevelDatagramCapacity = 60;

/// One OSC message that sets a slot's battery Float parameter (0 empty, 1 full).
struct BatteryLevelDatagram {
    std::array<std::uint8_t, kBatteryLevelDatagramCapacity> bytes{};
    std::size_t size = 0;
    std::size_t valueOffset = 0; ///< where the float's four big-endian bytes are
};

/// The twelve messages, in slot order.
using BatteryLevelDatagrams = std::array<BatteryLevelDatagram, kBodySlotCount>;

/// Writes the twelve messages, each with level 0. Done once; then only their values change.
void buildBatteryLevelDatagrams(BatteryLevelDatagrams& datagrams);

/// Puts `level` into the message as a big-endian IEEE 754 single.
void setBatteryLevel(float level, BatteryLevelDatagram& datagram);

/// Writes "/avatar/parameters/OSClstrk/LowBattery" as a Bool message, false; its tag flips as a
/// slot parameter's does (the same shape: address, then ",T" or ",F" and no argument).
void buildLowBatteryDatagram(SlotParamDatagram& datagram);
void setLowBattery(bool low, SlotParamDatagram& datagram);

/// What one battery send carries: a Float for each slot whose bit is set in `slotsWithLevel`,
/// then LowBattery.
struct BatteryParams {
    std::array<float, kBodySlotCount> levels{};
    std::uint32_t slotsWithLevel = 0;
    bool low = false;
};

inline bool operator==(const BatteryParams& a, const BatteryParams& b)
{
    return a.slotsWithLevel == b.slotsWithLevel && a.low == b.low && a.levels == b.levels;
}
inline bool operator!=(const BatteryParams& a, const BatteryParams& b)
{
    return !(a == b);
}
