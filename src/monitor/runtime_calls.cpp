/*
 * Forwards the monitor's runtime calls to one shared system interface, with a check for a
 * requested end in front of each call of the cycle. useRuntimeSystem must have been given a valid
 * interface first, because the pointer is used without a test. Property errors are reduced to a
 * bool or folded into the result, so callers handle no OpenVR error codes from here.
 */
#include "monitor/runtime_calls.h"

#include "monitor/shutdown.h"

namespace {

vr::IVRSystem* gSystem = nullptr;

} // namespace

void useRuntimeSystem(vr::IVRSystem* system)
{
    gSystem = system;
}

void getDeviceToAbsoluteTrackingPose(vr::TrackedDevicePose_t* poses, std::uint32_t count)
{
    stopIfEnding();
    gSystem->GetDeviceToAbsoluteTrackingPose(vr::TrackingUniverseStanding, 0.0f, poses, count);
}

vr::ETrackedDeviceClass getTrackedDeviceClass(vr::TrackedDeviceIndex_t index)
{
    stopIfEnding();
    return gSystem->GetTrackedDeviceClass(index);
}

bool isTrackedDeviceConnected(vr::TrackedDeviceIndex_t index)
{
    stopIfEnding();
    return gSystem->IsTrackedDeviceConnected(index);
}

BodySlot classifyConnectedDevice(vr::ETrackedDeviceClass deviceClass,
                                 vr::TrackedDeviceIndex_t index, std::string_view controllerType)
{
    stopIfEnding();
    return classifyDevice(gSystem, deviceClass, index, controllerType);
}

void getStringTrackedDeviceProperty(vr::TrackedDeviceIndex_t index,
                                    vr::ETrackedDeviceProperty property, PropertyText& text)
{
    stopIfEnding();
    readPropertyText(gSystem, index, property, text);
}

float getFloatTrackedDeviceProperty(vr::TrackedDeviceIndex_t index,
                                    vr::ETrackedDeviceProperty property, bool& read)
{
    stopIfEnding();
    vr::ETrackedPropertyError error = vr::TrackedProp_Success;
    // The value is returned even after an error, so a caller has to look at read before using it.
    const float value = gSystem->GetFloatTrackedDeviceProperty(index, property, &error);
    read = error == vr::TrackedProp_Success;
    return value;
}

bool getBoolTrackedDeviceProperty(vr::TrackedDeviceIndex_t index,
                                  vr::ETrackedDeviceProperty property)
{
    stopIfEnding();
    vr::ETrackedPropertyError error = vr::TrackedProp_Success;
    // The call must stay left of the &&: it fills in error, which the right side then tests.
    return gSystem->GetBoolTrackedDeviceProperty(index, property, &error) &&
           error == vr::TrackedProp_Success;
}

bool pollNextEvent(vr::VREvent_t& event)
{
    stopIfEnding();
    // The size tells the runtime how large an event structure this program was built with.
    return gSystem->PollNextEvent(&event, sizeof event);
}

// Has no stopIfEnding, since it is called when an end is already being carried out.
void acknowledgeQuitExiting()
{
    gSystem->AcknowledgeQuit_Exiting();
}
