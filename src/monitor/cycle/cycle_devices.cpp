/*
 * Fills the device table for one cycle. startDeviceCycle must run first, once per cycle: it takes
 * the pose snapshot and shifts the watched bits back by a cycle, and readCycleDevice then sets
 * them again index by index.
 */
#include "monitor/cycle/cycle_devices.h"

#include "monitor/cycle/runtime_calls.h"

#include <cstring>

int trackingResultNumber(const vr::TrackedDevicePose_t& pose)
{
    int number = 0;
    static_assert(sizeof number == sizeof pose.eTrackingResult, "the enum is an int");
    std::memcpy(&number, &pose.eTrackingResult, sizeof number);
    return number;
}

void startDeviceCycle(CycleDevices& devices)
{
    getDeviceToAbsoluteTrackingPose(devices.poses, kCycleDeviceCount);
    // Saved before the clearing, so that a device which readCycleDevice does not mark again counts
    // as gone.
    devices.watchedBefore = devices.watched;
    devices.watched = 0;
}

void readCycleDevice(CycleDevices& devices, vr::TrackedDeviceIndex_t index,
                     PropertyText& scratchType)
{
    // The index must be below 64 for the shift to be defined; index 3 gives 0x8.
    const std::uint64_t bit = std::uint64_t{1} << index;
    const vr::ETrackedDeviceClass deviceClass = getTrackedDeviceClass(index);
    devices.classes[index] = deviceClass;
    getStringTrackedDeviceProperty(index, vr::Prop_ControllerType_String, scratchType);
    if (!isTrackedDeviceConnected(index)) {
        devices.connected &= ~bit;
        return;
    }
    devices.connected |= bit;
    if (deviceClass != vr::TrackedDeviceClass_Controller &&
        deviceClass != vr::TrackedDeviceClass_GenericTracker)
        return;
    devices.watched |= bit;
    // Written both ways, as an index that held a controller may hold a tracker later.
    if (deviceClass == vr::TrackedDeviceClass_Controller)
        devices.controllers |= bit;
    else
        devices.controllers &= ~bit;
    devices.slots[index] = classifyConnectedDevice(deviceClass, index, scratchType.view());
    keepPropertyText(devices.types[index], scratchType.view());
    getStringTrackedDeviceProperty(index, vr::Prop_SerialNumber_String, devices.serials[index]);
}
