/*
 * Follows the tracked devices' charge and presence from cycle to cycle, writes console lines when
 * a device comes back, goes away or runs low, and turns the stored levels into the parameters sent
 * over OSC. watchBattery handles one index per call and keeps what it reads in the cycle's device
 * table. sendBatteryParamsWhenDue builds the parameters from that table, so a change goes out in
 * the same cycle only if the devices were watched first. The two are linked by gChanged, a plain
 * static without a lock, so both belong on one thread.
 */
#include "monitor/cycle/battery_watch.h"

#include "console_output.h"
#include "monitor/cycle/device_line.h"
#include "monitor/cycle/runtime_calls.h"
#include "osc/send.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

/// What the watch keeps of an index beyond the table: its own schedule and what it last said.
struct BatteryWatchState {
    // Never cleared, so an index's first appearance gives no "switched on" line and later ones do.
    bool everConnected = false;
    // Bit i is set once the level has been at or below entry i of kBatteryWarningLevels.
    std::uint8_t warned = 0;
    BodySlot slot = 0; ///< the slot the parameters last took it for
    std::chrono::steady_clock::time_point nextRead{};
};

// Static and all zero, so a run without --battery never touches its pages.
BatteryWatchState gWatch[kCycleDeviceCount];
char gLine[kMaxDeviceLineSize];

// What the last battery send carried; `gChanged` when a device's values may have moved since.
BatteryParams gSent;
// Starts true so that the first send carries values computed from the table, not the initial
// gSent.
bool gChanged = true;
bool gEverSent = false;
std::chrono::steady_clock::time_point gNextSend{};

// Rounds to the nearest whole percent: 0.126 gives 12.6, then 13.
long wholePercent(float level)
{
    return std::lround(static_cast<double>(level) * 100.0);
}

void writeLine(const CycleDevices& devices, vr::TrackedDeviceIndex_t index, const char* what,
               const CycleMoment& moment)
{
    const std::size_t length =
        formatDeviceLine(gLine, formatTimestamp(moment.wallMs), index, deviceType(devices, index),
                         deviceSerial(devices, index), what);
    writeConsoleText(ConsoleStream::Output, std::string_view(gLine, length));
}

void readLevel(vr::TrackedDeviceIndex_t index, DeviceBattery& battery, BatteryRead& read)
{
    bool levelRead = false;
    const float level =
        getFloatTrackedDeviceProperty(index, vr::Prop_DeviceBatteryPercentage_Float, levelRead);
    // A faulty driver's level (below empty, above full, not a number) says nothing of the
    // charge: no line, no Float and no LowBattery come from it.
    levelRead = levelRead && level >= 0.0f && level <= 1.0f;
    const bool charging = getBoolTrackedDeviceProperty(index, vr::Prop_DeviceIsCharging_Bool);
    // A level the driver would not give, or gave wrong, leaves the last one standing.
    if (!levelRead)
        return;
    // Must come before known is set below: the second field marks the first level since the device
    // connected.
    read = {true, !battery.known, level, charging};
    if (!battery.known || battery.level != level || battery.charging != charging)
        gChanged = true;
    battery.known = true;
    battery.level = level;
    battery.charging = charging;
}

void noteBatteryDeviceGone(const CycleDevices& devices, vr::TrackedDeviceIndex_t index,
                           const CycleMoment& moment)
{
    writeSwitchedOffLine(devices, index, moment);
    gChanged = true;
}

} // namespace

void writeSwitchedOffLine(const CycleDevices& devices, vr::TrackedDeviceIndex_t index,
                          const CycleMoment& moment)
{
    // The last level outlives the connection, as known is reset only when the device comes back.
    const DeviceBattery& battery = devices.batteries[index];
    if (battery.known) {
        char what[40];
        std::snprintf(what, sizeof what, "switched off (battery %ld %%)",
                      wholePercent(battery.level));
        writeLine(devices, index, what, moment);
    } else {
        writeLine(devices, index, "switched off", moment);
    }
}

// True when the level has newly reached at least one warning level. A read that passes entries 0
// and 1 together sets bits 1 and 2 (passed is 3) and still gives one warning. Bits stay set until
// the device charges or rises above kBatteryRearmLevel, so a level wavering around a threshold
// does not repeat it.
bool noteBatteryWarning(std::uint8_t& warned, float level, bool charging)
{
    if (charging || level > kBatteryRearmLevel) {
        warned = 0;
        return false;
    }
    std::uint8_t passed = 0;
    for (std::size_t i = 0; i < std::size(kBatteryWarningLevels); ++i)
        if (level <= kBatteryWarningLevels[i] && (warned & (1u << i)) == 0)
            passed |= static_cast<std::uint8_t>(1u << i);
    warned |= passed;
    return passed != 0;
}

BatteryRead watchBattery(CycleDevices& devices, vr::TrackedDeviceIndex_t index,
                         const CycleMoment& moment)
{
    BatteryRead read;
    if (index >= kCycleDeviceCount)
        return read;
    if (!isWatched(devices, index)) {
        if (wasWatched(devices, index))
            noteBatteryDeviceGone(devices, index, moment);
        return read;
    }
    BatteryWatchState& watch = gWatch[index];
    DeviceBattery& battery = devices.batteries[index];
    if (watch.slot != devices.slots[index]) {
        watch.slot = devices.slots[index];
        gChanged = true;
    }
    // The index may now hold another device, so the old level and warnings are dropped, and the
    // read is made due in this same cycle.
    if (!wasWatched(devices, index)) {
        if (watch.everConnected)
            writeLine(devices, index, "switched on", moment);
        watch.everConnected = true;
        battery.known = false;
        watch.warned = 0;
        battery.provided =
            getBoolTrackedDeviceProperty(index, vr::Prop_DeviceProvidesBatteryStatus_Bool);
        watch.nextRead = moment.steady;
    }
    if (moment.steady < watch.nextRead)
        return read;
    // Set before the outcome is known, so a failed read also waits a full period before the next
    // try.
    watch.nextRead = moment.steady + kBatteryReadPeriod;
    if (!battery.provided)
        return read;
    readLevel(index, battery, read);
    if (read.made && noteBatteryWarning(watch.warned, read.level, read.charging)) {
        char what[32];
        read.warningPercent = static_cast<int>(wholePercent(read.level));
        std::snprintf(what, sizeof what, "battery %d %%", read.warningPercent);
        writeLine(devices, index, what, moment);
    }
    return read;
}

int lastBatteryPercent(const CycleDevices& devices, vr::TrackedDeviceIndex_t index)
{
    if (index >= kCycleDeviceCount || !devices.batteries[index].known)
        return -1;
    return static_cast<int>(wholePercent(devices.batteries[index].level));
}

BatteryParams batteryParamsOf(const CycleDevices& devices)
{
    BatteryParams params;
    for (vr::TrackedDeviceIndex_t index = 0; index < kCycleDeviceCount; ++index) {
        const DeviceBattery& battery = devices.batteries[index];
        const BodySlot slot = devices.slots[index];
        if (!isWatched(devices, index) || !battery.known || slot >= kBodySlotCount)
            continue;
        // A faulty driver's level outside 0-1 would mean nothing to the avatar.
        const float level = battery.level < 0.0f ? 0.0f : battery.level > 1.0f ? 1.0f : battery.level;
        const std::uint32_t bit = 1u << slot;
        // The lowest level wins where devices share a slot: 0.8 then 0.3 leaves 0.3. The bit test
        // lets the first level in whatever the array held.
        if ((params.slotsWithLevel & bit) == 0 || level < params.levels[slot])
            params.levels[slot] = level;
        params.slotsWithLevel |= bit;
        if (battery.level <= kLowBatteryLevel && !battery.charging)
            params.low = true;
    }
    return params;
}

void sendBatteryParamsWhenDue(const CycleDevices& devices, const CycleMoment& moment)
{
    bool due = !gEverSent || moment.steady >= gNextSend;
    if (gChanged) {
        gChanged = false;
        const BatteryParams params = batteryParamsOf(devices);
        // A changed table may still give equal parameters, for instance when the higher of two
        // levels in a slot moves; then nothing extra is sent.
        if (params != gSent) {
            gSent = params;
            due = true;
        }
    }
    if (!due)
        return;
    sendBatteryParams(gSent);
    gEverSent = true;
    // Counted from this send, so one caused by a change also postpones the periodic repeat.
    gNextSend = moment.steady + kBatteryReadPeriod;
}
