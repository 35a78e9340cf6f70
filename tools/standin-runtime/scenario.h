#pragma once

#include <openvr.h>

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

/// A value that changes per frame: one character per frame, starting with frame 1. The last
/// character holds for later frames, or, with `cyclic`, the whole pattern repeats.
struct FramePattern {
    std::string characters;
    bool cyclic = false;

    char at(std::uint64_t frame) const;
};

/// A number that changes per frame: runs of a value from frame 1 on. The last value holds for
/// later frames, or, with `cyclic`, the whole list repeats. Empty: the device has no such value.
template <typename Value>
struct FrameValues {
    struct Run {
        Value value;
        std::uint64_t frames;
    };
    std::vector<Run> runs;
    bool cyclic = false;

    bool empty() const { return runs.empty(); }
    Value at(std::uint64_t frame) const
    {
        std::uint64_t length = 0;
        for (const Run& run : runs)
            length += run.frames;
        std::uint64_t position = frame == 0 ? 0 : frame - 1;
        if (cyclic)
            position %= length;
        for (const Run& run : runs) {
            if (position < run.frames)
                return run.value;
            position -= run.frames;
        }
        return runs.back().value;
    }
};

enum class TextMode {
    Normal,       ///< copied with its NUL, or nothing but the needed size when too long
    Fail,         ///< read fails with TrackedProp_UnknownProperty, buffer untouched
    Unterminated, ///< copied without a NUL (as much as fits), as a faulty driver might
};

struct TextProperty {
    std::string text;
    TextMode mode = TextMode::Normal;
    std::uint32_t stallMs = 0;      ///< the read takes this long
    std::uint64_t stallFrame = 0;   ///< only in this frame; 0 is every frame
};

struct Device {
    vr::TrackedDeviceIndex_t index = 0;
    FramePattern deviceClass{"0"};
    FramePattern role{"0"};
    FramePattern connected{"1"};
    FramePattern poseValid{"1"};
    TextProperty controllerType{"", TextMode::Fail};
    TextProperty serialNumber{"", TextMode::Fail};
    /// Prop_TrackingSystemName_String and Prop_ModelNumber_String.
    TextProperty trackingSystem{"", TextMode::Fail};
    TextProperty model{"", TextMode::Fail};
    /// The pose's eTrackingResult; empty: Running_OK while the pose is valid, else
    /// Running_OutOfRange.
    FrameValues<int> trackingResult;
    /// Prop_DeviceProvidesBatteryStatus_Bool, Prop_DeviceBatteryPercentage_Float and
    /// Prop_DeviceIsCharging_Bool; an empty one is a property the device does not have.
    FramePattern providesBattery{""};
    FrameValues<float> batteryLevel;
    FramePattern charging{""};
    /// GetTrackedDeviceActivityLevel by whole seconds since Init, not by frame: what the
    /// program makes of it is measured in time. Empty: k_EDeviceActivityLevel_Unknown.
    FrameValues<int> activity;
};

/// How a call crashes the process, as a faulty client library would: a write to an unmapped
/// address (SIGSEGV; an access violation on Windows), abort(), or a recursion without end that
/// overflows the calling thread's stack.
enum class CrashKind { None, Segv, Abort, Overflow };

/// Raises `signalNumber` in the process when `call` arrives in `frame` (for `deviceIndex`,
/// when one is given), so a test can interrupt at an exact point of a cycle; or, with `crash`,
/// crashes there instead.
struct SignalAction {
    int signalNumber = 0;
    CrashKind crash = CrashKind::None;
    std::uint64_t frame = 0;
    std::string call;
    long deviceIndex = -1;
    /// The how-many-th such call of the frame raises it (1: the first).
    std::uint32_t nth = 1;
    std::uint32_t seen = 0; ///< such calls so far
};

/// An event the runtime queues for the program: available to PollNextEvent from `delayMs`
/// after the pose snapshot of `frame` on.
struct QueuedEvent {
    std::uint32_t type = 0;
    std::uint64_t frame = 0;
    std::uint32_t delayMs = 0;
};

/// Makes an applications call fail with `error`: the first `times` such calls of a connection,
/// or every one when `times` is 0.
struct ApplicationFailure {
    std::string call;
    vr::EVRApplicationError error = vr::VRApplicationError_None;
    std::uint32_t times = 0;
};

/// Makes an overlay or notifications call fail with `error` (an EVROverlayError or
/// EVRNotificationError): the first `times` such calls of a connection, or every one when
/// `times` is 0.
struct OverlayFailure {
    std::string call;
    int error = 0;
    std::uint32_t times = 0;
    std::uint32_t used = 0; ///< failures so far in this connection
};

/// An overlay or notifications call that takes `ms` to return, as a hung runtime's might.
struct CallStall {
    std::string call;
    std::uint32_t ms = 0;
};

struct Scenario {
    vr::EVRInitError initError = vr::VRInitError_None;
    std::uint32_t initStallMs = 0; ///< Init() takes this long, as a runtime starting up might
    std::uint32_t cleanupStallMs = 0; ///< Cleanup() takes this long, as a hung runtime might
    std::vector<std::string> offeredInterfaces{vr::IVRSystem_Version, vr::IVRApplications_Version,
                                               vr::IVROverlay_Version,
                                               vr::IVRNotifications_Version};
    /// Interfaces not handed out, by version ("IVROverlay_026") or by name ("IVROverlay").
    std::vector<std::string> withheldInterfaces;
    bool nullInterface = false;
    std::vector<OverlayFailure> overlayFailures;
    std::vector<CallStall> callStalls;
    std::vector<ApplicationFailure> applicationFailures;
    std::vector<Device> devices;
    std::vector<SignalAction> signals;
    std::vector<QueuedEvent> events;

    const Device* device(vr::TrackedDeviceIndex_t index) const;
    /// Whether GetGenericInterface hands out `version`.
    bool offers(const char* version) const;
};

/// Parses the scenario text; on a malformed line sets `error` to a message naming the line.
Scenario parseScenario(const std::string& text, std::string& error);

} // namespace standin
