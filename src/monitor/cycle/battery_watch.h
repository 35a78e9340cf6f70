#pragma once

#include "classify.h"
#include "local_time.h"

#include <openvr.h>

#include <chrono>
#include <cstdint>
#include <string_view>

// --battery: each connected controller's and tracker's battery, read when it is first seen
// connected and every kBatteryReadPeriod after; console lines when a level runs low and when a
// device is switched off or on; each body slot's lowest level and LowBattery over OSC.

/// How often a battery is read again, and how often the battery parameters are sent at least.
constexpr std::chrono::milliseconds kBatteryReadPeriod{10000};

/// Levels (0-1) at which a discharging battery is warned of, each once; a warning comes back
/// only after the battery was above kBatteryRearmLevel or charging.
constexpr float kBatteryWarningLevels[] = {0.20f, 0.10f, 0.05f};
constexpr float kBatteryRearmLevel = 0.25f;
/// At or below this, and not charging, a battery counts for LowBattery.
constexpr float kLowBatteryLevel = 0.20f;

/// Updates `warned` (a bit per kBatteryWarningLevels entry) for a read; true when the read
/// warrants a warning line (one however many levels it passes at once).
bool noteBatteryWarning(std::uint8_t& warned, float level, bool charging);

/// A battery read made this cycle, for the record.
struct BatteryRead {
    bool made = false;
    bool first = false; ///< the first since the device was seen connected
    float level = 0.0f;
    bool charging = false;
    int warningPercent = -1; ///< the "battery N %" line's N when the read warned
};

/// A connected controller or tracker: says "switched on" when it comes back, reads its battery
/// when due, and warns of a low level.
BatteryRead watchBattery(vr::TrackedDeviceIndex_t index, BodySlot slot, std::string_view type,
                         std::string_view serial, const CycleMoment& moment);

/// The last level read of a device, in whole percent, since it was seen connected; -1 when
/// none was (or without --battery).
int lastBatteryPercent(vr::TrackedDeviceIndex_t index);

/// Bit i set while index i is a connected controller or tracker: the cycle tests it inline, so
/// the fifty-odd empty indices of a cycle cost it a bit test each, not a call.
extern std::uint64_t gBatteryDevicesConnected;

/// Says "switched off" for a device that was connected.
void noteBatteryDeviceGone(vr::TrackedDeviceIndex_t index, const CycleMoment& moment);

/// An index this cycle skipped.
inline void watchBatteryGone(vr::TrackedDeviceIndex_t index, const CycleMoment& moment)
{
    if (index < 64 && ((gBatteryDevicesConnected >> index) & 1u) != 0)
        noteBatteryDeviceGone(index, moment);
}

/// Sends the battery parameters when a value changed since the last send, or a period after it.
void sendBatteryParamsWhenDue(const CycleMoment& moment);
