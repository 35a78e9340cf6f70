// The overlay interface's calls that a background program never makes: each only leaves its
// trace line, which a test would notice. Their signatures are IVROverlay's as the SDK's header
// declares them.

#include "overlay.h"

#include "standin.h"

namespace standin {

// Parameters are left unnamed in these methods because none is read. The string in each body is
// written by hand and is all that tells the calls apart in the trace, so it has to match the
// method's name.
uint32_t Overlay::GetOverlayKey(vr::VROverlayHandle_t, char *, uint32_t, vr::EVROverlayError *)
{
    unexpected("GetOverlayKey");
    // Empty braces give the zero value of the return type, here a length of 0. The buffer and
    // pError are not written, so the caller sees whatever it had put there.
    return {};
}
uint32_t Overlay::GetOverlayName(vr::VROverlayHandle_t, char *, uint32_t, vr::EVROverlayError *)
{
    unexpected("GetOverlayName");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayName(vr::VROverlayHandle_t, const char *)
{
    unexpected("SetOverlayName");
    // Zero is VROverlayError_None, so the caller is told the call succeeded although nothing
    // changed. The methods below that return an EVROverlayError all answer this way.
    return {};
}
vr::EVROverlayError Overlay::GetOverlayImageData(vr::VROverlayHandle_t, void *, uint32_t, uint32_t *, uint32_t *)
{
    unexpected("GetOverlayImageData");
    // Success comes back with width and height unwritten, so a caller that sizes a buffer from
    // them uses its own starting values.
    return {};
}
const char * Overlay::GetOverlayErrorNameFromEnum(vr::EVROverlayError)
{
    unexpected("GetOverlayErrorNameFromEnum");
    // This is a null pointer, not an empty string, so a caller must test it before printing it or
    // building a std::string from it.
    return {};
}
vr::EVROverlayError Overlay::SetOverlayRenderingPid(vr::VROverlayHandle_t, uint32_t)
{
    unexpected("SetOverlayRenderingPid");
    return {};
}
uint32_t Overlay::GetOverlayRenderingPid(vr::VROverlayHandle_t)
{
    unexpected("GetOverlayRenderingPid");
    // The answer is process id 0, whatever SetOverlayRenderingPid was given before.
    return {};
}
vr::EVROverlayError Overlay::SetOverlayFlag(vr::VROverlayHandle_t, vr::VROverlayFlags, bool)
{
    unexpected("SetOverlayFlag");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayFlag(vr::VROverlayHandle_t, vr::VROverlayFlags, bool *)
{
    unexpected("GetOverlayFlag");
    // The flag is not written: after setting a flag to true, a caller whose bool started as false
    // still reads false, together with a success code.
    return {};
}
vr::EVROverlayError Overlay::GetOverlayFlags(vr::VROverlayHandle_t, uint32_t *)
{
    unexpected("GetOverlayFlags");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayColor(vr::VROverlayHandle_t, float, float, float)
{
    unexpected("SetOverlayColor");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayColor(vr::VROverlayHandle_t, float *, float *, float *)
{
    unexpected("GetOverlayColor");
    // The three floats keep the caller's values, so uninitialised variables stay uninitialised
    // despite the success code.
    return {};
}
vr::EVROverlayError Overlay::SetOverlayAlpha(vr::VROverlayHandle_t, float)
{
    unexpected("SetOverlayAlpha");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayAlpha(vr::VROverlayHandle_t, float *)
{
    unexpected("GetOverlayAlpha");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayTexelAspect(vr::VROverlayHandle_t, float)
{
    unexpected("SetOverlayTexelAspect");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayTexelAspect(vr::VROverlayHandle_t, float *)
{
    unexpected("GetOverlayTexelAspect");
    return {};
}
vr::EVROverlayError Overlay::SetOverlaySortOrder(vr::VROverlayHandle_t, uint32_t)
{
    unexpected("SetOverlaySortOrder");
    return {};
}
vr::EVROverlayError Overlay::GetOverlaySortOrder(vr::VROverlayHandle_t, uint32_t *)
{
    unexpected("GetOverlaySortOrder");
    // A sort order of 7 set just before is not reported; a variable that held 3 still holds 3.
    return {};
}
vr::EVROverlayError Overlay::SetOverlayWidthInMeters(vr::VROverlayHandle_t, float)
{
    unexpected("SetOverlayWidthInMeters");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayWidthInMeters(vr::VROverlayHandle_t, float *)
{
    unexpected("GetOverlayWidthInMeters");
    // Setting a width of 2 metres and reading it back into a variable that holds 1 leaves it at 1.
    return {};
}
vr::EVROverlayError Overlay::SetOverlayCurvature(vr::VROverlayHandle_t, float)
{
    unexpected("SetOverlayCurvature");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayCurvature(vr::VROverlayHandle_t, float *)
{
    unexpected("GetOverlayCurvature");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayPreCurvePitch(vr::VROverlayHandle_t, float)
{
    unexpected("SetOverlayPreCurvePitch");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayPreCurvePitch(vr::VROverlayHandle_t, float *)
{
    unexpected("GetOverlayPreCurvePitch");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayTextureColorSpace(vr::VROverlayHandle_t, vr::EColorSpace)
{
    unexpected("SetOverlayTextureColorSpace");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayTextureColorSpace(vr::VROverlayHandle_t, vr::EColorSpace *)
{
    unexpected("GetOverlayTextureColorSpace");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayTextureBounds(vr::VROverlayHandle_t, const vr::VRTextureBounds_t *)
{
    unexpected("SetOverlayTextureBounds");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayTextureBounds(vr::VROverlayHandle_t, vr::VRTextureBounds_t *)
{
    unexpected("GetOverlayTextureBounds");
    // The bounds structure is left as passed in, not filled with the default full-texture range.
    return {};
}
vr::EVROverlayError Overlay::GetOverlayTransformType(vr::VROverlayHandle_t, vr::VROverlayTransformType *)
{
    unexpected("GetOverlayTransformType");
    // No transform type is written, so code that switches on it takes the branch of its own
    // initial value.
    return {};
}
vr::EVROverlayError Overlay::SetOverlayTransformAbsolute(vr::VROverlayHandle_t, vr::ETrackingUniverseOrigin, const vr::HmdMatrix34_t *)
{
    unexpected("SetOverlayTransformAbsolute");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayTransformAbsolute(vr::VROverlayHandle_t, vr::ETrackingUniverseOrigin *, vr::HmdMatrix34_t *)
{
    unexpected("GetOverlayTransformAbsolute");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayTransformTrackedDeviceRelative(vr::VROverlayHandle_t, vr::TrackedDeviceIndex_t, const vr::HmdMatrix34_t *)
{
    unexpected("SetOverlayTransformTrackedDeviceRelative");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayTransformTrackedDeviceRelative(vr::VROverlayHandle_t, vr::TrackedDeviceIndex_t *, vr::HmdMatrix34_t *)
{
    unexpected("GetOverlayTransformTrackedDeviceRelative");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayTransformTrackedDeviceComponent(vr::VROverlayHandle_t, vr::TrackedDeviceIndex_t, const char *)
{
    unexpected("SetOverlayTransformTrackedDeviceComponent");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayTransformTrackedDeviceComponent(vr::VROverlayHandle_t, vr::TrackedDeviceIndex_t *, char *, uint32_t)
{
    unexpected("GetOverlayTransformTrackedDeviceComponent");
    // The name buffer does not even get a terminating zero, so a caller that reads it as a string
    // has to terminate it beforehand.
    return {};
}
vr::EVROverlayError Overlay::GetOverlayTransformOverlayRelative(vr::VROverlayHandle_t, vr::VROverlayHandle_t *, vr::HmdMatrix34_t *)
{
    unexpected("GetOverlayTransformOverlayRelative");
    // The parent handle is not written, and a caller cannot tell from the success code that there
    // is no parent.
    return {};
}
vr::EVROverlayError Overlay::SetOverlayTransformOverlayRelative(vr::VROverlayHandle_t, vr::VROverlayHandle_t, const vr::HmdMatrix34_t *)
{
    unexpected("SetOverlayTransformOverlayRelative");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayTransformCursor(vr::VROverlayHandle_t, const vr::HmdVector2_t *)
{
    unexpected("SetOverlayTransformCursor");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayTransformCursor(vr::VROverlayHandle_t, vr::HmdVector2_t *)
{
    unexpected("GetOverlayTransformCursor");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayTransformProjection(vr::VROverlayHandle_t, vr::ETrackingUniverseOrigin, const vr::HmdMatrix34_t*, const vr::VROverlayProjection_t *, vr::EVREye)
{
    unexpected("SetOverlayTransformProjection");
    return {};
}
vr::EVROverlayError Overlay::ShowOverlay(vr::VROverlayHandle_t)
{
    unexpected("ShowOverlay");
    return {};
}
vr::EVROverlayError Overlay::HideOverlay(vr::VROverlayHandle_t)
{
    unexpected("HideOverlay");
    return {};
}
bool Overlay::IsOverlayVisible(vr::VROverlayHandle_t)
{
    unexpected("IsOverlayVisible");
    // False even straight after ShowOverlay returned success, so a loop that waits for the overlay
    // to become visible would not end.
    return {};
}
vr::EVROverlayError Overlay::GetTransformForOverlayCoordinates(vr::VROverlayHandle_t, vr::ETrackingUniverseOrigin, vr::HmdVector2_t, vr::HmdMatrix34_t *)
{
    unexpected("GetTransformForOverlayCoordinates");
    return {};
}
vr::EVROverlayError Overlay::WaitFrameSync(uint32_t)
{
    unexpected("WaitFrameSync");
    // Returns without waiting for a frame or for the timeout, so a loop that relies on it for its
    // pace runs as fast as tracing allows.
    return {};
}
bool Overlay::PollNextOverlayEvent(vr::VROverlayHandle_t, vr::VREvent_t *, uint32_t)
{
    unexpected("PollNextOverlayEvent");
    // False means no event is pending, which ends the usual polling loop at its first test. pEvent
    // is not filled, and each poll adds its own trace line.
    return {};
}
vr::EVROverlayError Overlay::GetOverlayInputMethod(vr::VROverlayHandle_t, vr::VROverlayInputMethod *)
{
    unexpected("GetOverlayInputMethod");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayInputMethod(vr::VROverlayHandle_t, vr::VROverlayInputMethod)
{
    unexpected("SetOverlayInputMethod");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayMouseScale(vr::VROverlayHandle_t, vr::HmdVector2_t *)
{
    unexpected("GetOverlayMouseScale");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayMouseScale(vr::VROverlayHandle_t, const vr::HmdVector2_t *)
{
    unexpected("SetOverlayMouseScale");
    return {};
}
bool Overlay::ComputeOverlayIntersection(vr::VROverlayHandle_t, const vr::VROverlayIntersectionParams_t *, vr::VROverlayIntersectionResults_t *)
{
    unexpected("ComputeOverlayIntersection");
    // False reports a miss for any ray, and pResults is left unwritten.
    return {};
}
bool Overlay::IsHoverTargetOverlay(vr::VROverlayHandle_t)
{
    unexpected("IsHoverTargetOverlay");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayIntersectionMask(vr::VROverlayHandle_t, vr::VROverlayIntersectionMaskPrimitive_t *, uint32_t, uint32_t)
{
    unexpected("SetOverlayIntersectionMask");
    return {};
}
vr::EVROverlayError Overlay::TriggerLaserMouseHapticVibration(vr::VROverlayHandle_t, float, float, float)
{
    unexpected("TriggerLaserMouseHapticVibration");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayCursor(vr::VROverlayHandle_t, vr::VROverlayHandle_t)
{
    unexpected("SetOverlayCursor");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayCursorPositionOverride(vr::VROverlayHandle_t, const vr::HmdVector2_t *)
{
    unexpected("SetOverlayCursorPositionOverride");
    return {};
}
vr::EVROverlayError Overlay::ClearOverlayCursorPositionOverride(vr::VROverlayHandle_t)
{
    unexpected("ClearOverlayCursorPositionOverride");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayTexture(vr::VROverlayHandle_t, const vr::Texture_t *)
{
    unexpected("SetOverlayTexture");
    // The texture pointer is not followed and no reference to the texture is taken, so its
    // lifetime stays wholly with the caller.
    return {};
}
vr::EVROverlayError Overlay::ClearOverlayTexture(vr::VROverlayHandle_t)
{
    unexpected("ClearOverlayTexture");
    return {};
}
vr::EVROverlayError Overlay::SetOverlayRaw(vr::VROverlayHandle_t, void *, uint32_t, uint32_t, uint32_t)
{
    unexpected("SetOverlayRaw");
    // The pixels are not read and the dimensions are not compared with the buffer, so a wrong size
    // goes unnoticed here.
    return {};
}
vr::EVROverlayError Overlay::SetOverlayFromFile(vr::VROverlayHandle_t, const char *)
{
    unexpected("SetOverlayFromFile");
    // The file is not opened, so a path that does not exist also gets the success code.
    return {};
}
vr::EVROverlayError Overlay::GetOverlayTexture(vr::VROverlayHandle_t, void **, void *, uint32_t *, uint32_t *, uint32_t *, vr::ETextureType *, vr::EColorSpace *, vr::VRTextureBounds_t *)
{
    unexpected("GetOverlayTexture");
    // None of the outputs is written, including the native handle, so there is nothing for the
    // caller to hand to ReleaseNativeOverlayHandle.
    return {};
}
vr::EVROverlayError Overlay::ReleaseNativeOverlayHandle(vr::VROverlayHandle_t, void *)
{
    unexpected("ReleaseNativeOverlayHandle");
    return {};
}
vr::EVROverlayError Overlay::GetOverlayTextureSize(vr::VROverlayHandle_t, uint32_t *, uint32_t *)
{
    unexpected("GetOverlayTextureSize");
    return {};
}
vr::EVROverlayError Overlay::CreateDashboardOverlay(const char *, const char *, vr::VROverlayHandle_t *, vr::VROverlayHandle_t *)
{
    unexpected("CreateDashboardOverlay");
    // Both handles stay unwritten. If the caller set them to 0 they remain invalid, and
    // CreateNotification refuses them once Overlay::reset has moved handle numbering above 32
    // bits.
    return {};
}
bool Overlay::IsDashboardVisible()
{
    unexpected("IsDashboardVisible");
    return {};
}
bool Overlay::IsActiveDashboardOverlay(vr::VROverlayHandle_t)
{
    unexpected("IsActiveDashboardOverlay");
    // False for every handle, so no overlay is ever reported as the active one in the dashboard.
    return {};
}
vr::EVROverlayError Overlay::SetDashboardOverlaySceneProcess(vr::VROverlayHandle_t, uint32_t)
{
    unexpected("SetDashboardOverlaySceneProcess");
    return {};
}
vr::EVROverlayError Overlay::GetDashboardOverlaySceneProcess(vr::VROverlayHandle_t, uint32_t *)
{
    unexpected("GetDashboardOverlaySceneProcess");
    return {};
}
void Overlay::ShowDashboard(const char *)
{
    unexpected("ShowDashboard");
}
vr::TrackedDeviceIndex_t Overlay::GetPrimaryDashboardDevice()
{
    unexpected("GetPrimaryDashboardDevice");
    // Device index 0 is the headset in OpenVR, not the invalid index, so a caller may take this
    // for a real device.
    return {};
}
vr::EVROverlayError Overlay::ShowKeyboard(vr::EGamepadTextInputMode, vr::EGamepadTextInputLineMode, uint32_t, const char *, uint32_t, const char *, uint64_t)
{
    unexpected("ShowKeyboard");
    // The caller is told the keyboard opened, but no typed text or closing event follows, so code
    // that waits for one keeps waiting.
    return {};
}
vr::EVROverlayError Overlay::ShowKeyboardForOverlay(vr::VROverlayHandle_t, vr::EGamepadTextInputMode, vr::EGamepadTextInputLineMode, uint32_t, const char *, uint32_t, const char *, uint64_t)
{
    unexpected("ShowKeyboardForOverlay");
    return {};
}
uint32_t Overlay::GetKeyboardText(char *, uint32_t)
{
    unexpected("GetKeyboardText");
    // The length is 0 and the buffer is not terminated, so the caller should go by the length and
    // not by the buffer.
    return {};
}
void Overlay::HideKeyboard()
{
    // With no return value, the trace line is the only sign of this call; the same holds for the
    // other void methods here.
    unexpected("HideKeyboard");
}
void Overlay::SetKeyboardTransformAbsolute(vr::ETrackingUniverseOrigin, const vr::HmdMatrix34_t *)
{
    unexpected("SetKeyboardTransformAbsolute");
}
void Overlay::SetKeyboardPositionForOverlay(vr::VROverlayHandle_t, vr::HmdRect2_t)
{
    unexpected("SetKeyboardPositionForOverlay");
}
vr::VRMessageOverlayResponse Overlay::ShowMessageOverlay(const char*, const char*, const char*, const char*, const char*, const char*)
{
    unexpected("ShowMessageOverlay");
    // Zero is the response for the first button, so the caller goes on at once as if the user had
    // pressed it.
    return {};
}
void Overlay::CloseMessageOverlay()
{
    // Accepted whether or not ShowMessageOverlay came first, since no open message is remembered.
    unexpected("CloseMessageOverlay");
}

} // namespace standin
