#pragma once

#include "classify.h"
#include "local_time.h"
#include "monitor/cycle/cycle_devices.h"
#include "osc/battery_datagram.h"

#include <openvr.h>

#include <chrono>
#include <cstdint>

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

/// An index the cycle watches or watched the cycle before (isWatchedOrGone): for a watched
/// device says "switched on" when it comes back, reads its battery into the table when due and
/// warns of a low level; for one gone says "switched off".
BatteryRead watchBattery(CycleDevices& devices, vr::TrackedDeviceIndex_t index,
                         const CycleMoment& moment);

/// The console's line for a device switched off: "switched off", with "(battery N %)" when its
/// level was read since it was seen connected. watchBattery writes it for --battery; the cycle
/// for --haptics and --notify without it.
void writeSwitchedOffLine(const CycleDevices& devices, vr::TrackedDeviceIndex_t index,
                          const CycleMoment& moment);

/// The last level read of a device, in whole percent, since it was seen connected; -1 when
/// none was (or without --battery).
int lastBatteryPercent(const CycleDevices& devices, vr::TrackedDeviceIndex_t index);

/// What the battery parameters say of the watched devices' levels: each body slot's lowest,
/// and LowBattery when one is at or below kLowBatteryLevel and not charging.
BatteryParams batteryParamsOf(const CycleDevices& devices);

/// Sends the battery parameters when a value changed since the last send, or a period after it.
void sendBatteryParamsWhenDue(const CycleDevices& devices, const CycleMoment& moment);
