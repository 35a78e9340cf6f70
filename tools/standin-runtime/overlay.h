#pragma once

#include <openvr.h>

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// A forward declaration is enough because this header only holds and passes references to System;
// code that uses its members includes standin.h.
class System;

/// The overlay interface, as far as a background program that only wants a source for its
/// notifications uses it: overlays are made, found and destroyed, never shown. Every call is
/// traced as the system's are (the texts whole, last); the rest of the interface only leaves
/// its trace line.
class Overlay : public vr::IVROverlay {
public:
    // Leaves the object without usable handles: reset has to be called before CreateOverlay.
    explicit Overlay(System& system) : system_(system) {}

    /// Starts a connection: no overlays, the scenario's failures counted afresh.
    void reset();
    /// Whether `handle` names an overlay of this connection.
    bool exists(vr::VROverlayHandle_t handle) const;

    // Matches the whole key exactly, including case. The handle is written only on success, so
    // after UnknownOverlay the caller's variable still has its old value.
    vr::EVROverlayError FindOverlay(const char* pchOverlayKey,
                                    vr::VROverlayHandle_t* pOverlayHandle) override;
    // Null for any of the three pointers gives InvalidParameter, and a key that is still in use
    // gives KeyInUse; in both cases no handle is used up.
    vr::EVROverlayError CreateOverlay(const char* pchOverlayKey, const char* pchOverlayName,
                                      vr::VROverlayHandle_t* pOverlayHandle) override;
    // Destroying the same handle twice gives UnknownOverlay the second time. Notifications already
    // made from the overlay stay recorded in Notifications.
    vr::EVROverlayError DestroyOverlay(vr::VROverlayHandle_t ulOverlayHandle) override;

    // Everything else only shows up in the trace.
    uint32_t GetOverlayKey(vr::VROverlayHandle_t ulOverlayHandle, char *pchValue, uint32_t unBufferSize, vr::EVROverlayError *pError) override;
    // IVROverlay's methods are pure virtual, so leaving one out would make Overlay abstract and
    // impossible to construct. The override keyword turns a signature that no longer matches the
    // SDK's into a compile error.
    uint32_t GetOverlayName(vr::VROverlayHandle_t ulOverlayHandle, char *pchValue, uint32_t unBufferSize, vr::EVROverlayError *pError) override;
    // Neither this nor the other trace-only methods look their handle up, so a destroyed or
    // made-up handle is not answered with UnknownOverlay.
    vr::EVROverlayError SetOverlayName(vr::VROverlayHandle_t ulOverlayHandle, const char *pchName) override;
    vr::EVROverlayError GetOverlayImageData(vr::VROverlayHandle_t ulOverlayHandle, void *pvBuffer, uint32_t unBufferSize, uint32_t *punWidth, uint32_t *punHeight) override;
    const char * GetOverlayErrorNameFromEnum(vr::EVROverlayError error) override;
    vr::EVROverlayError SetOverlayRenderingPid(vr::VROverlayHandle_t ulOverlayHandle, uint32_t unPID) override;
    uint32_t GetOverlayRenderingPid(vr::VROverlayHandle_t ulOverlayHandle) override;
    // Flags, like the colour, alpha, sort order and width below, have no field in Made. A value is
    // gone once the setter returns, and the matching getter cannot give it back.
    vr::EVROverlayError SetOverlayFlag(vr::VROverlayHandle_t ulOverlayHandle, vr::VROverlayFlags eOverlayFlag, bool bEnabled) override;
    vr::EVROverlayError GetOverlayFlag(vr::VROverlayHandle_t ulOverlayHandle, vr::VROverlayFlags eOverlayFlag, bool *pbEnabled) override;
    vr::EVROverlayError GetOverlayFlags(vr::VROverlayHandle_t ulOverlayHandle, uint32_t *pFlags) override;
    vr::EVROverlayError SetOverlayColor(vr::VROverlayHandle_t ulOverlayHandle, float fRed, float fGreen, float fBlue) override;
    vr::EVROverlayError GetOverlayColor(vr::VROverlayHandle_t ulOverlayHandle, float *pfRed, float *pfGreen, float *pfBlue) override;
    // Ranges are not checked, so an alpha of 5 is answered just like one of 0.5.
    vr::EVROverlayError SetOverlayAlpha(vr::VROverlayHandle_t ulOverlayHandle, float fAlpha) override;
    vr::EVROverlayError GetOverlayAlpha(vr::VROverlayHandle_t ulOverlayHandle, float *pfAlpha) override;
    vr::EVROverlayError SetOverlayTexelAspect(vr::VROverlayHandle_t ulOverlayHandle, float fTexelAspect) override;
    vr::EVROverlayError GetOverlayTexelAspect(vr::VROverlayHandle_t ulOverlayHandle, float *pfTexelAspect) override;
    vr::EVROverlayError SetOverlaySortOrder(vr::VROverlayHandle_t ulOverlayHandle, uint32_t unSortOrder) override;
    vr::EVROverlayError GetOverlaySortOrder(vr::VROverlayHandle_t ulOverlayHandle, uint32_t *punSortOrder) override;
    vr::EVROverlayError SetOverlayWidthInMeters(vr::VROverlayHandle_t ulOverlayHandle, float fWidthInMeters) override;
    vr::EVROverlayError GetOverlayWidthInMeters(vr::VROverlayHandle_t ulOverlayHandle, float *pfWidthInMeters) override;
    vr::EVROverlayError SetOverlayCurvature(vr::VROverlayHandle_t ulOverlayHandle, float fCurvature) override;
    vr::EVROverlayError GetOverlayCurvature(vr::VROverlayHandle_t ulOverlayHandle, float *pfCurvature) override;
    vr::EVROverlayError SetOverlayPreCurvePitch(vr::VROverlayHandle_t ulOverlayHandle, float fRadians) override;
    vr::EVROverlayError GetOverlayPreCurvePitch(vr::VROverlayHandle_t ulOverlayHandle, float *pfRadians) override;
    vr::EVROverlayError SetOverlayTextureColorSpace(vr::VROverlayHandle_t ulOverlayHandle, vr::EColorSpace eTextureColorSpace) override;
    vr::EVROverlayError GetOverlayTextureColorSpace(vr::VROverlayHandle_t ulOverlayHandle, vr::EColorSpace *peTextureColorSpace) override;
    vr::EVROverlayError SetOverlayTextureBounds(vr::VROverlayHandle_t ulOverlayHandle, const vr::VRTextureBounds_t *pOverlayTextureBounds) override;
    vr::EVROverlayError GetOverlayTextureBounds(vr::VROverlayHandle_t ulOverlayHandle, vr::VRTextureBounds_t *pOverlayTextureBounds) override;
    vr::EVROverlayError GetOverlayTransformType(vr::VROverlayHandle_t ulOverlayHandle, vr::VROverlayTransformType *peTransformType) override;
    // The matrix is neither read nor copied, so the caller may change or free it as soon as the
    // call returns.
    vr::EVROverlayError SetOverlayTransformAbsolute(vr::VROverlayHandle_t ulOverlayHandle, vr::ETrackingUniverseOrigin eTrackingOrigin, const vr::HmdMatrix34_t *pmatTrackingOriginToOverlayTransform) override;
    vr::EVROverlayError GetOverlayTransformAbsolute(vr::VROverlayHandle_t ulOverlayHandle, vr::ETrackingUniverseOrigin *peTrackingOrigin, vr::HmdMatrix34_t *pmatTrackingOriginToOverlayTransform) override;
    vr::EVROverlayError SetOverlayTransformTrackedDeviceRelative(vr::VROverlayHandle_t ulOverlayHandle, vr::TrackedDeviceIndex_t unTrackedDevice, const vr::HmdMatrix34_t *pmatTrackedDeviceToOverlayTransform) override;
    vr::EVROverlayError GetOverlayTransformTrackedDeviceRelative(vr::VROverlayHandle_t ulOverlayHandle, vr::TrackedDeviceIndex_t *punTrackedDevice, vr::HmdMatrix34_t *pmatTrackedDeviceToOverlayTransform) override;
    // No device or component list is consulted; an index or component name that does not exist
    // gets the same answer as a real one.
    vr::EVROverlayError SetOverlayTransformTrackedDeviceComponent(vr::VROverlayHandle_t ulOverlayHandle, vr::TrackedDeviceIndex_t unDeviceIndex, const char *pchComponentName) override;
    vr::EVROverlayError GetOverlayTransformTrackedDeviceComponent(vr::VROverlayHandle_t ulOverlayHandle, vr::TrackedDeviceIndex_t *punDeviceIndex, char *pchComponentName, uint32_t unComponentNameSize) override;
    vr::EVROverlayError GetOverlayTransformOverlayRelative(vr::VROverlayHandle_t ulOverlayHandle, vr::VROverlayHandle_t *ulOverlayHandleParent, vr::HmdMatrix34_t *pmatParentOverlayToOverlayTransform) override;
    // No link between parent and child is recorded, so destroying the parent leaves the child in
    // overlays_.
    vr::EVROverlayError SetOverlayTransformOverlayRelative(vr::VROverlayHandle_t ulOverlayHandle, vr::VROverlayHandle_t ulOverlayHandleParent, const vr::HmdMatrix34_t *pmatParentOverlayToOverlayTransform) override;
    vr::EVROverlayError SetOverlayTransformCursor(vr::VROverlayHandle_t ulCursorOverlayHandle, const vr::HmdVector2_t *pvHotspot) override;
    vr::EVROverlayError GetOverlayTransformCursor(vr::VROverlayHandle_t ulOverlayHandle, vr::HmdVector2_t *pvHotspot) override;
    vr::EVROverlayError SetOverlayTransformProjection(vr::VROverlayHandle_t ulOverlayHandle, vr::ETrackingUniverseOrigin eTrackingOrigin, const vr::HmdMatrix34_t* pmatTrackingOriginToOverlayTransform, const vr::VROverlayProjection_t *pProjection, vr::EVREye eEye) override;
    vr::EVROverlayError ShowOverlay(vr::VROverlayHandle_t ulOverlayHandle) override;
    vr::EVROverlayError HideOverlay(vr::VROverlayHandle_t ulOverlayHandle) override;
    bool IsOverlayVisible(vr::VROverlayHandle_t ulOverlayHandle) override;
    vr::EVROverlayError GetTransformForOverlayCoordinates(vr::VROverlayHandle_t ulOverlayHandle, vr::ETrackingUniverseOrigin eTrackingOrigin, vr::HmdVector2_t coordinatesInOverlay, vr::HmdMatrix34_t *pmatTransform) override;
    vr::EVROverlayError WaitFrameSync(uint32_t nTimeoutMs) override;
    // Overlay has no event queue, so no other call, not even ShowKeyboard, can cause an event to
    // turn up here.
    bool PollNextOverlayEvent(vr::VROverlayHandle_t ulOverlayHandle, vr::VREvent_t *pEvent, uint32_t uncbVREvent) override;
    vr::EVROverlayError GetOverlayInputMethod(vr::VROverlayHandle_t ulOverlayHandle, vr::VROverlayInputMethod *peInputMethod) override;
    vr::EVROverlayError SetOverlayInputMethod(vr::VROverlayHandle_t ulOverlayHandle, vr::VROverlayInputMethod eInputMethod) override;
    vr::EVROverlayError GetOverlayMouseScale(vr::VROverlayHandle_t ulOverlayHandle, vr::HmdVector2_t *pvecMouseScale) override;
    vr::EVROverlayError SetOverlayMouseScale(vr::VROverlayHandle_t ulOverlayHandle, const vr::HmdVector2_t *pvecMouseScale) override;
    bool ComputeOverlayIntersection(vr::VROverlayHandle_t ulOverlayHandle, const vr::VROverlayIntersectionParams_t *pParams, vr::VROverlayIntersectionResults_t *pResults) override;
    bool IsHoverTargetOverlay(vr::VROverlayHandle_t ulOverlayHandle) override;
    vr::EVROverlayError SetOverlayIntersectionMask(vr::VROverlayHandle_t ulOverlayHandle, vr::VROverlayIntersectionMaskPrimitive_t *pMaskPrimitives, uint32_t unNumMaskPrimitives, uint32_t unPrimitiveSize) override;
    vr::EVROverlayError TriggerLaserMouseHapticVibration(vr::VROverlayHandle_t ulOverlayHandle, float fDurationSeconds, float fFrequency, float fAmplitude) override;
    vr::EVROverlayError SetOverlayCursor(vr::VROverlayHandle_t ulOverlayHandle, vr::VROverlayHandle_t ulCursorHandle) override;
    vr::EVROverlayError SetOverlayCursorPositionOverride(vr::VROverlayHandle_t ulOverlayHandle, const vr::HmdVector2_t *pvCursor) override;
    vr::EVROverlayError ClearOverlayCursorPositionOverride(vr::VROverlayHandle_t ulOverlayHandle) override;
    vr::EVROverlayError SetOverlayTexture(vr::VROverlayHandle_t ulOverlayHandle, const vr::Texture_t *pTexture) override;
    vr::EVROverlayError ClearOverlayTexture(vr::VROverlayHandle_t ulOverlayHandle) override;
    vr::EVROverlayError SetOverlayRaw(vr::VROverlayHandle_t ulOverlayHandle, void *pvBuffer, uint32_t unWidth, uint32_t unHeight, uint32_t unBytesPerPixel) override;
    vr::EVROverlayError SetOverlayFromFile(vr::VROverlayHandle_t ulOverlayHandle, const char *pchFilePath) override;
    vr::EVROverlayError GetOverlayTexture(vr::VROverlayHandle_t ulOverlayHandle, void **pNativeTextureHandle, void *pNativeTextureRef, uint32_t *pWidth, uint32_t *pHeight, uint32_t *pNativeFormat, vr::ETextureType *pAPIType, vr::EColorSpace *pColorSpace, vr::VRTextureBounds_t *pTextureBounds) override;
    vr::EVROverlayError ReleaseNativeOverlayHandle(vr::VROverlayHandle_t ulOverlayHandle, void *pNativeTextureHandle) override;
    vr::EVROverlayError GetOverlayTextureSize(vr::VROverlayHandle_t ulOverlayHandle, uint32_t *pWidth, uint32_t *pHeight) override;
    // Unlike CreateOverlay, this adds nothing to overlays_. A key passed only here is still
    // unknown to FindOverlay and still free for CreateOverlay.
    vr::EVROverlayError CreateDashboardOverlay(const char *pchOverlayKey, const char *pchOverlayFriendlyName, vr::VROverlayHandle_t * pMainHandle, vr::VROverlayHandle_t *pThumbnailHandle) override;
    bool IsDashboardVisible() override;
    bool IsActiveDashboardOverlay(vr::VROverlayHandle_t ulOverlayHandle) override;
    vr::EVROverlayError SetDashboardOverlaySceneProcess(vr::VROverlayHandle_t ulOverlayHandle, uint32_t unProcessId) override;
    vr::EVROverlayError GetDashboardOverlaySceneProcess(vr::VROverlayHandle_t ulOverlayHandle, uint32_t *punProcessId) override;
    void ShowDashboard(const char *pchOverlayToShow) override;
    vr::TrackedDeviceIndex_t GetPrimaryDashboardDevice() override;
    // The existing text and the user value are dropped, so GetKeyboardText has nothing to return
    // later.
    vr::EVROverlayError ShowKeyboard(vr::EGamepadTextInputMode eInputMode, vr::EGamepadTextInputLineMode eLineInputMode, uint32_t unFlags, const char *pchDescription, uint32_t unCharMax, const char *pchExistingText, uint64_t uUserValue) override;
    vr::EVROverlayError ShowKeyboardForOverlay(vr::VROverlayHandle_t ulOverlayHandle, vr::EGamepadTextInputMode eInputMode, vr::EGamepadTextInputLineMode eLineInputMode, uint32_t unFlags, const char *pchDescription, uint32_t unCharMax, const char *pchExistingText, uint64_t uUserValue) override;
    uint32_t GetKeyboardText(char *pchText, uint32_t cchText) override;
    void HideKeyboard() override;
    void SetKeyboardTransformAbsolute(vr::ETrackingUniverseOrigin eTrackingOrigin, const vr::HmdMatrix34_t *pmatTrackingOriginToKeyboardTransform) override;
    void SetKeyboardPositionForOverlay(vr::VROverlayHandle_t ulOverlayHandle, vr::HmdRect2_t avoidRect) override;
    vr::VRMessageOverlayResponse ShowMessageOverlay(const char* pchText, const char* pchCaption, const char* pchButton0Text, const char* pchButton1Text, const char* pchButton2Text, const char* pchButton3Text) override;
    void CloseMessageOverlay() override;
private:
    // One live overlay. The key is a copy, so the caller's string need not outlive the call.
    // Within overlays_ both key and handle are unique, since CreateOverlay refuses a key in use
    // and counts handles upwards.
    struct Made {
        std::string key;
        vr::VROverlayHandle_t handle;
    };
    // Not const, because scriptedOverlayError counts used failures inside its scenario. The System
    // must outlive this object.
    System& system_;
    // Live overlays in the order they were created; lookups walk it from the front.
    std::vector<Made> overlays_;
    // The handle the next CreateOverlay gives out. The initial 0 is OpenVR's invalid overlay
    // handle, which is why reset must replace it first. Between resets it only rises, so a
    // destroyed overlay's handle does not come back for a newer one.
    vr::VROverlayHandle_t nextHandle_ = 0;

    // Traces the call's name without its arguments. It does not ask scriptedOverlayError, so a
    // failure or stall scripted for one of these calls has no effect.
    void unexpected(const char* call);
};

/// The notifications interface: a notification needs an overlay of this connection as its
/// source; each is traced with its text.
class Notifications : public vr::IVRNotifications {
public:
    // The overlay is const because it is only asked whether a handle exists. Both references are
    // kept, so the System and the Overlay must outlive this object.
    Notifications(System& system, const Overlay& overlay) : system_(system), overlay_(overlay) {}

    // Forgets the shown notifications and makes 1 the next id. The Overlay is not touched and
    // needs its own reset.
    void reset();

    // Gives InvalidOverlayHandle unless the source overlay is live at the time of the call. The
    // user value, type, style, text and image are traced but neither checked nor kept, so even a
    // null text makes a notification.
    vr::EVRNotificationError CreateNotification(vr::VROverlayHandle_t ulOverlayHandle,
                                                uint64_t ulUserValue,
                                                vr::EVRNotificationType type,
                                                const char* pchText,
                                                vr::EVRNotificationStyle style,
                                                const vr::NotificationBitmap_t* pImage,
                                                vr::VRNotificationId* pNotificationId) override;
    // An id can be removed once; a second try gives InvalidNotificationId. The source overlay may
    // already be destroyed, since ids are stored without it.
    vr::EVRNotificationError RemoveNotification(vr::VRNotificationId notificationId) override;

private:
    System& system_;
    const Overlay& overlay_;
    struct Shown {
        vr::VRNotificationId id;
        bool transient;
    };
    /// A transient notification leaves the headset by itself, as the runtime's do: only the
    /// last kKeptTransient are kept for RemoveNotification, so a program that shows one a
    /// second for hours does not see the runtime in its own process grow with them.
    static constexpr std::size_t kKeptTransient = 64;
    std::vector<Shown> shown_;
    // The id for the next notification. Removal does not lower it, so after ids 1 and 2, removing
    // 2 still makes the next one 3.
    vr::VRNotificationId nextId_ = 0;
};

/// The error the scenario gives `call` this time (0 for none), counting it against the
/// failure's times; then the call's scripted stall, if any.
int scriptedOverlayError(System& system, const char* call);

} // namespace standin
