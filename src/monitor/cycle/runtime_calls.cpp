/*
 * Forwards the monitor's requests to the OpenVR runtime through interface pointers kept in
 * file-level state, turning its error codes into plain return values or flags. useRuntimeSystem
 * must come first, since the device calls use the system pointer and the end check without testing
 * either for null. The notification overlay is optional: until createNotificationOverlay succeeds,
 * createNotification does nothing and closeRuntimeConnection has only the connection to close.
 * After that close the pointers keep their old values, so no call here may follow it.
 */
#include "monitor/cycle/runtime_calls.h"

namespace {

// Both set by useRuntimeSystem, before any call below. Zero-initialised, so they share the
// zero pages the program writes anyway instead of making a page of the data section its own.
vr::IVRSystem* gSystem = nullptr;
EndCheck gCheckForEnd = nullptr;
// These three are set together, and only once the overlay exists, so a non-null pointer also means
// the handle is valid.
vr::IVROverlay* gOverlay = nullptr;
vr::IVRNotifications* gNotifications = nullptr;
vr::VROverlayHandle_t gNotificationOverlay = vr::k_ulOverlayHandleInvalid;

constexpr const char* kNotificationOverlayKey = "trackwatch.notifications";
/// The overlay's name is the notifications' title.
constexpr const char* kNotificationOverlayName = "trackwatch";

} // namespace

void useRuntimeSystem(vr::IVRSystem* system, EndCheck checkForEnd)
{
    gSystem = system;
    gCheckForEnd = checkForEnd;
}

void getDeviceToAbsoluteTrackingPose(vr::TrackedDevicePose_t* poses, std::uint32_t count)
{
    gCheckForEnd();
    gSystem->GetDeviceToAbsoluteTrackingPose(vr::TrackingUniverseStanding, 0.0f, poses, count);
}

vr::ETrackedDeviceClass getTrackedDeviceClass(vr::TrackedDeviceIndex_t index)
{
    gCheckForEnd();
    return gSystem->GetTrackedDeviceClass(index);
}

bool isTrackedDeviceConnected(vr::TrackedDeviceIndex_t index)
{
    gCheckForEnd();
    return gSystem->IsTrackedDeviceConnected(index);
}

BodySlot classifyConnectedDevice(vr::ETrackedDeviceClass deviceClass,
                                 vr::TrackedDeviceIndex_t index, std::string_view controllerType)
{
    gCheckForEnd();
    return classifyDevice(gSystem, deviceClass, index, controllerType);
}

void getStringTrackedDeviceProperty(vr::TrackedDeviceIndex_t index,
                                    vr::ETrackedDeviceProperty property, PropertyText& text)
{
    gCheckForEnd();
    readPropertyText(gSystem, index, property, text);
}

float getFloatTrackedDeviceProperty(vr::TrackedDeviceIndex_t index,
                                    vr::ETrackedDeviceProperty property, bool& read)
{
    gCheckForEnd();
    vr::ETrackedPropertyError error = vr::TrackedProp_Success;
    const float value = gSystem->GetFloatTrackedDeviceProperty(index, property, &error);
    // The value is returned even when the read failed, so callers must look at this flag before
    // using it.
    read = error == vr::TrackedProp_Success;
    return value;
}

bool getBoolTrackedDeviceProperty(vr::TrackedDeviceIndex_t index,
                                  vr::ETrackedDeviceProperty property)
{
    gCheckForEnd();
    vr::ETrackedPropertyError error = vr::TrackedProp_Success;
    // The left side of && is evaluated first, so the error is already filled in when the right
    // side compares it.
    return gSystem->GetBoolTrackedDeviceProperty(index, property, &error) &&
           error == vr::TrackedProp_Success;
}

int getTrackedDeviceActivityLevel(vr::TrackedDeviceIndex_t index)
{
    gCheckForEnd();
    return static_cast<int>(gSystem->GetTrackedDeviceActivityLevel(index));
}

bool pollNextEvent(vr::VREvent_t& event)
{
    gCheckForEnd();
    // The size is that of the whole VREvent_t, not of a pointer, because event is a reference.
    return gSystem->PollNextEvent(&event, sizeof event);
}

void triggerHapticPulse(vr::TrackedDeviceIndex_t index, unsigned short microseconds)
{
    gCheckForEnd();
    gSystem->TriggerHapticPulse(index, 0, microseconds);
}

int createNotificationOverlay()
{
    // The interfaces of the header this is built with: runtimes keep serving older versions.
    gCheckForEnd();
    vr::EVRInitError error = vr::VRInitError_None;
    auto* overlay =
        static_cast<vr::IVROverlay*>(vr::VR_GetGenericInterface(vr::IVROverlay_Version, &error));
    // Checked again between the runtime calls, so an end requested during the first lookup is
    // carried out before the second begins.
    gCheckForEnd();
    auto* notifications = static_cast<vr::IVRNotifications*>(
        vr::VR_GetGenericInterface(vr::IVRNotifications_Version, &error));
    if (overlay == nullptr || notifications == nullptr)
        return -1;
    gCheckForEnd();
    vr::VROverlayHandle_t handle = vr::k_ulOverlayHandleInvalid;
    const vr::EVROverlayError result =
        overlay->CreateOverlay(kNotificationOverlayKey, kNotificationOverlayName, &handle);
    if (result != vr::VROverlayError_None)
        return static_cast<int>(result);
    // No end check stands between creating the overlay and storing it here, so an end carried out
    // at a later check finds it and destroys it.
    gOverlay = overlay;
    gNotifications = notifications;
    gNotificationOverlay = handle;
    return 0;
}

void createNotification(const char* text)
{
    // Tested before the end check, so without an overlay this returns at once and leaves a pending
    // end to the next call.
    if (gNotifications == nullptr)
        return;
    gCheckForEnd();
    vr::VRNotificationId id = 0;
    gNotifications->CreateNotification(gNotificationOverlay, 0, vr::EVRNotificationType_Transient,
                                       text, vr::EVRNotificationStyle_Application, nullptr, &id);
}

void acknowledgeQuitExiting()
{
    gSystem->AcknowledgeQuit_Exiting();
}

void closeRuntimeConnection()
{
    // The overlay goes first because VR_Shutdown invalidates the interface pointers.
    if (gOverlay != nullptr)
        gOverlay->DestroyOverlay(gNotificationOverlay);
    vr::VR_Shutdown();
}
