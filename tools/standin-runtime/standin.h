#pragma once

#include "scenario.h"

#include <openvr.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace standin {

/// Records every call the runtime receives, one line each: the frame (number of pose snapshots
/// so far), the call and its arguments. Calls after Cleanup() are marked "AFTER_CLEANUP".
/// Lines are kept in memory and written at the start of each frame, before a stall, at
/// Cleanup() and at exit, so a steady cycle costs the process one write at most.
class Trace {
public:
    ~Trace();
    void open(const char* path);
    void record(std::uint64_t frame, bool afterCleanup, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    void flush();
    bool isOpen() const { return file_ != nullptr; }

private:
    std::FILE* file_ = nullptr;
    std::string pending_;
};

/// The system interface the program talks to, answering from a scenario.
class System : public vr::IVRSystem {
public:
    Scenario scenario;
    Trace trace;
    /// One line per pose snapshot, `<frame> <nanoseconds>`: when it was taken, on the steady
    /// clock the program's own sleep uses.
    Trace snapshots;
    std::uint64_t frame = 0;
    bool cleanedUp = false;
    /// When the connection was made: the headset's activity changes with the time since.
    std::chrono::steady_clock::time_point connectedAt{};
    /// When each scenario event becomes available (set at the snapshot of its frame), and
    /// whether it has been handed out.
    std::vector<std::chrono::steady_clock::time_point> eventDue;
    std::vector<bool> eventTaken;

    /// Forgets the previous connection's events (a fresh Init).
    void resetEvents();

    // Used by the monitor.
    void GetDeviceToAbsoluteTrackingPose(vr::ETrackingUniverseOrigin eOrigin,
                                         float fPredictedSecondsToPhotonsFromNow,
                                         vr::TrackedDevicePose_t* pTrackedDevicePoseArray,
                                         uint32_t unTrackedDevicePoseArrayCount) override;
    vr::ETrackedControllerRole GetControllerRoleForTrackedDeviceIndex(
        vr::TrackedDeviceIndex_t unDeviceIndex) override;
    vr::ETrackedDeviceClass GetTrackedDeviceClass(vr::TrackedDeviceIndex_t unDeviceIndex) override;
    bool IsTrackedDeviceConnected(vr::TrackedDeviceIndex_t unDeviceIndex) override;
    uint32_t GetStringTrackedDeviceProperty(vr::TrackedDeviceIndex_t unDeviceIndex,
                                            vr::ETrackedDeviceProperty prop, char* pchValue,
                                            uint32_t unBufferSize,
                                            vr::ETrackedPropertyError* pError) override;
    // The battery's properties.
    bool GetBoolTrackedDeviceProperty(vr::TrackedDeviceIndex_t unDeviceIndex,
                                      vr::ETrackedDeviceProperty prop,
                                      vr::ETrackedPropertyError* pError) override;
    float GetFloatTrackedDeviceProperty(vr::TrackedDeviceIndex_t unDeviceIndex,
                                        vr::ETrackedDeviceProperty prop,
                                        vr::ETrackedPropertyError* pError) override;

    // --missing: the headset's activity level, answered from the scenario's `activity`.
    vr::EDeviceActivityLevel GetTrackedDeviceActivityLevel(vr::TrackedDeviceIndex_t unDeviceId) override;

    // --haptics: traced with the monotonic clock's reading in microseconds.
    void TriggerHapticPulse(vr::TrackedDeviceIndex_t unControllerDeviceIndex, uint32_t unAxisId,
                            unsigned short usDurationMicroSec) override;

    // Everything else only shows up in the trace.
    void GetRecommendedRenderTargetSize(uint32_t* pnWidth, uint32_t* pnHeight) override;
    vr::HmdMatrix44_t GetProjectionMatrix(vr::EVREye eEye, float fNearZ, float fFarZ) override;
    void GetProjectionRaw(vr::EVREye eEye, float* pfLeft, float* pfRight, float* pfTop,
                          float* pfBottom) override;
    bool ComputeDistortion(vr::EVREye eEye, float fU, float fV,
                           vr::DistortionCoordinates_t* pDistortionCoordinates) override;
    vr::HmdMatrix34_t GetEyeToHeadTransform(vr::EVREye eEye) override;
    bool GetTimeSinceLastVsync(float* pfSecondsSinceLastVsync, uint64_t* pulFrameCounter) override;
    int32_t GetD3D9AdapterIndex() override;
    void GetDXGIOutputInfo(int32_t* pnAdapterIndex) override;
    void GetOutputDevice(uint64_t* pnDevice, vr::ETextureType textureType,
                         VkInstance_T* pInstance) override;
    bool IsDisplayOnDesktop() override;
    bool SetDisplayVisibility(bool bIsVisibleOnDesktop) override;
    vr::HmdMatrix34_t GetSeatedZeroPoseToStandingAbsoluteTrackingPose() override;
    vr::HmdMatrix34_t GetRawZeroPoseToStandingAbsoluteTrackingPose() override;
    uint32_t GetSortedTrackedDeviceIndicesOfClass(vr::ETrackedDeviceClass eTrackedDeviceClass,
                                                  vr::TrackedDeviceIndex_t* punTrackedDeviceIndexArray,
                                                  uint32_t unTrackedDeviceIndexArrayCount,
                                                  vr::TrackedDeviceIndex_t unRelativeToTrackedDeviceIndex) override;
    void ApplyTransform(vr::TrackedDevicePose_t* pOutputPose,
                        const vr::TrackedDevicePose_t* pTrackedDevicePose,
                        const vr::HmdMatrix34_t* pTransform) override;
    vr::TrackedDeviceIndex_t GetTrackedDeviceIndexForControllerRole(
        vr::ETrackedControllerRole unDeviceType) override;
    int32_t GetInt32TrackedDeviceProperty(vr::TrackedDeviceIndex_t unDeviceIndex,
                                          vr::ETrackedDeviceProperty prop,
                                          vr::ETrackedPropertyError* pError) override;
    uint64_t GetUint64TrackedDeviceProperty(vr::TrackedDeviceIndex_t unDeviceIndex,
                                            vr::ETrackedDeviceProperty prop,
                                            vr::ETrackedPropertyError* pError) override;
    vr::HmdMatrix34_t GetMatrix34TrackedDeviceProperty(vr::TrackedDeviceIndex_t unDeviceIndex,
                                                       vr::ETrackedDeviceProperty prop,
                                                       vr::ETrackedPropertyError* pError) override;
    uint32_t GetArrayTrackedDeviceProperty(vr::TrackedDeviceIndex_t unDeviceIndex,
                                           vr::ETrackedDeviceProperty prop,
                                           vr::PropertyTypeTag_t propType, void* pBuffer,
                                           uint32_t unBufferSize,
                                           vr::ETrackedPropertyError* pError) override;
    const char* GetPropErrorNameFromEnum(vr::ETrackedPropertyError error) override;
    bool PollNextEvent(vr::VREvent_t* pEvent, uint32_t uncbVREvent) override;
    bool PollNextEventWithPose(vr::ETrackingUniverseOrigin eOrigin, vr::VREvent_t* pEvent,
                               uint32_t uncbVREvent,
                               vr::TrackedDevicePose_t* pTrackedDevicePose) override;
    const char* GetEventTypeNameFromEnum(vr::EVREventType eType) override;
    vr::HiddenAreaMesh_t GetHiddenAreaMesh(vr::EVREye eEye, vr::EHiddenAreaMeshType type) override;
    bool GetControllerState(vr::TrackedDeviceIndex_t unControllerDeviceIndex,
                            vr::VRControllerState_t* pControllerState,
                            uint32_t unControllerStateSize) override;
    bool GetControllerStateWithPose(vr::ETrackingUniverseOrigin eOrigin,
                                    vr::TrackedDeviceIndex_t unControllerDeviceIndex,
                                    vr::VRControllerState_t* pControllerState,
                                    uint32_t unControllerStateSize,
                                    vr::TrackedDevicePose_t* pTrackedDevicePose) override;
    const char* GetButtonIdNameFromEnum(vr::EVRButtonId eButtonId) override;
    const char* GetControllerAxisTypeNameFromEnum(vr::EVRControllerAxisType eAxisType) override;
    bool IsInputAvailable() override;
    bool IsSteamVRDrawingControllers() override;
    bool ShouldApplicationPause() override;
    bool ShouldApplicationReduceRenderingWork() override;
    vr::EVRFirmwareError PerformFirmwareUpdate(vr::TrackedDeviceIndex_t unDeviceIndex) override;
    void AcknowledgeQuit_Exiting() override;
    uint32_t GetAppContainerFilePaths(char* pchBuffer, uint32_t unBufferSize) override;
    const char* GetRuntimeVersion() override;

    /// Records a call, then raises the scenario's signal if one is due at it.
    void arrive(const char* call, long deviceIndex, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

private:
    const Device* device(vr::TrackedDeviceIndex_t index) const { return scenario.device(index); }
    void unexpected(const char* call);
};

/// Symbolic name of an init error, as the runtime reports it; "VRInitError_StandinUnknown"
/// for a code the header does not name.
const char* initErrorSymbol(vr::EVRInitError error);

} // namespace standin
