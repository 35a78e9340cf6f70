#include "monitor/cycle/battery_watch.h"

#include "console_output.h"
#include "monitor/cycle/runtime_calls.h"
#include "monitor/cycle/transition_log.h"
#include "osc/send.h"
#include "property_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct BatteryDevice {
    bool everConnected = false;
    bool provides = false;
    bool known = false; ///< a level was read since it was seen connected
    bool charging = false;
    std::uint8_t warned = 0;
    BodySlot slot = 0;
    float level = 0.0f;
    std::chrono::steady_clock::time_point nextRead{};
    // The texts for its lines, kept at first sight and at each read (not every cycle: copying
    // or even comparing them would be most of what --battery adds to a quiet cycle).
    PropertyText type;
    PropertyText serial;
};

// Static and all zero, so a run without --battery never touches its pages.
BatteryDevice gDevices[vr::k_unMaxTrackedDeviceCount];
char gLine[kMaxTransitionLineSize];

// What the last battery send carried; `gChanged` when a device's values may have moved since.
BatteryParams gSent;
bool gChanged = true;
bool gEverSent = false;
std::chrono::steady_clock::time_point gNextSend{};

long wholePercent(float level)
{
    return std::lround(static_cast<double>(level) * 100.0);
}

void writeLine(vr::TrackedDeviceIndex_t index, const BatteryDevice& device, const char* what,
               const CycleMoment& moment)
{
    const std::size_t length =
        formatDeviceLine(gLine, formatTimestamp(moment.wallMs), index, device.type.view(),
                         device.serial.view(), what);
    writeConsoleText(ConsoleStream::Output, std::string_view(gLine, length));
}

void readLevel(vr::TrackedDeviceIndex_t index, BatteryDevice& device, BatteryRead& read)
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
    read = {true, !device.known, level, charging};
    if (!device.known || device.level != level || device.charging != charging)
        gChanged = true;
    device.known = true;
    device.level = level;
    device.charging = charging;
}

} // namespace

static_assert(vr::k_unMaxTrackedDeviceCount <= 64, "one bit per index");
std::uint64_t gBatteryDevicesConnected = 0;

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

BatteryRead watchBattery(vr::TrackedDeviceIndex_t index, BodySlot slot, std::string_view type,
                         std::string_view serial, const CycleMoment& moment)
{
    BatteryRead read;
    if (index >= vr::k_unMaxTrackedDeviceCount)
        return read;
    BatteryDevice& device = gDevices[index];
    if (device.slot != slot) {
        device.slot = slot;
        gChanged = true;
    }
    const std::uint64_t bit = std::uint64_t{1} << index;
    if ((gBatteryDevicesConnected & bit) == 0) {
        keepPropertyText(device.type, type);
        keepPropertyText(device.serial, serial);
        if (device.everConnected)
            writeLine(index, device, "switched on", moment);
        gBatteryDevicesConnected |= bit;
        device.everConnected = true;
        device.known = false;
        device.warned = 0;
        device.provides =
            getBoolTrackedDeviceProperty(index, vr::Prop_DeviceProvidesBatteryStatus_Bool);
        device.nextRead = moment.steady;
    }
    if (moment.steady < device.nextRead)
        return read;
    device.nextRead = moment.steady + kBatteryReadPeriod;
    keepPropertyText(device.type, type);
    keepPropertyText(device.serial, serial);
    if (!device.provides)
        return read;
    readLevel(index, device, read);
    if (read.made && noteBatteryWarning(device.warned, read.level, read.charging)) {
        char what[32];
        read.warningPercent = static_cast<int>(wholePercent(read.level));
        std::snprintf(what, sizeof what, "battery %d %%", read.warningPercent);
        writeLine(index, device, what, moment);
    }
    return read;
}

int lastBatteryPercent(vr::TrackedDeviceIndex_t index)
{
    if (index >= vr::k_unMaxTrackedDeviceCount || !gDevices[index].known)
        return -1;
    return static_cast<int>(wholePercent(gDevices[index].level));
}

void noteBatteryDeviceGone(vr::TrackedDeviceIndex_t index, const CycleMoment& moment)
{
    BatteryDevice& device = gDevices[index];
    gBatteryDevicesConnected &= ~(std::uint64_t{1} << index);
    if (device.known) {
        char what[40];
        std::snprintf(what, sizeof what, "switched off (battery %ld %%)",
                      wholePercent(device.level));
        writeLine(index, device, what, moment);
    } else {
        writeLine(index, device, "switched off", moment);
    }
    gChanged = true;
}

void sendBatteryParamsWhenDue(const CycleMoment& moment)
{
    bool due = !gEverSent || moment.steady >= gNextSend;
    if (gChanged) {
        gChanged = false;
        BatteryParams params;
        for (const BatteryDevice& device : gDevices) {
            const auto index = static_cast<std::size_t>(&device - gDevices);
            if (((gBatteryDevicesConnected >> index) & 1u) == 0 || !device.known ||
                device.slot >= kBodySlotCount)
                continue;
            // A faulty driver's level outside 0-1 would mean nothing to the avatar.
            const float level = device.level < 0.0f ? 0.0f : device.level > 1.0f ? 1.0f : device.level;
            const std::uint32_t bit = 1u << device.slot;
            if ((params.slotsWithLevel & bit) == 0 || level < params.levels[device.slot])
                params.levels[device.slot] = level;
            params.slotsWithLevel |= bit;
            if (device.level <= kLowBatteryLevel && !device.charging)
                params.low = true;
        }
        if (params != gSent) {
            gSent = params;
            due = true;
        }
    }
    if (!due)
        return;
    sendBatteryParams(gSent);
    gEverSent = true;
    gNextSend = moment.steady + kBatteryReadPeriod;
}
