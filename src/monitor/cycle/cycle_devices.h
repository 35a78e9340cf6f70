#pragma once

#include "classify.h"
#include "property_text.h"

#include <openvr.h>

#include <cstdint>
#include <cstring>
#include <string_view>

// What the cycle knows of each device index, read once per cycle and handed by reference to
// everything that looks at devices (the console lines, the battery watch, the headset's alerts,
// the record). They keep only what is their own (what they last said or sent), never a copy of
// a device.

static_assert(vr::k_unMaxTrackedDeviceCount <= 64, "one bit per index");
constexpr std::uint32_t kCycleDeviceCount = vr::k_unMaxTrackedDeviceCount;

/// A device's battery as last read (with --battery; without it nothing here is ever set).
struct DeviceBattery {
    bool provided = false; ///< Prop_DeviceProvidesBatteryStatus_Bool, read when it connects
    bool known = false;    ///< a level was read since it was seen connected
    bool charging = false;
    float level = 0.0f;
};

/// A text the table keeps of a read: one of up to kShortTextSize bytes (every type and serial
/// text known) in place, a longer one in a PropertyText of its index. So the kept texts of all
/// indices take a page or two, not one page for every four indices.
constexpr std::size_t kShortTextSize = 62;
struct KeptText {
    std::uint16_t length = 0;
    char shortText[kShortTextSize]{};
};
static_assert(kPropertyBufferSize <= UINT16_MAX, "a text's length fits");

/// Indexed by device index. A "watched" device is a connected controller or tracker: the ones
/// the cycle speaks of. The texts, slot and class bit of an index keep what they were when it
/// was last watched, so a device that is gone is still named as it was.
///
/// Constant-initialised and all zero, so it lives in zero pages that only the indices in use
/// ever touch; the texts are arrays of their own so that those pages are few.
struct CycleDevices {
    /// This cycle's snapshot (GetDeviceToAbsoluteTrackingPose): validity and tracking result.
    vr::TrackedDevicePose_t poses[kCycleDeviceCount]{};
    /// This cycle's class of each index.
    vr::ETrackedDeviceClass classes[kCycleDeviceCount]{};
    /// The body slot, as classified when last watched.
    BodySlot slots[kCycleDeviceCount]{};
    DeviceBattery batteries[kCycleDeviceCount]{};

    /// Bit i: index i is connected this cycle (IsTrackedDeviceConnected), whatever its class.
    std::uint64_t connected = 0;
    /// Bit i: index i is watched this cycle; `watchedBefore` the same of the cycle before.
    std::uint64_t watched = 0;
    std::uint64_t watchedBefore = 0;
    /// Bit i: index i was of class Controller when last watched.
    std::uint64_t controllers = 0;

    /// Prop_ControllerType_String and Prop_SerialNumber_String, as read when last watched
    /// (deviceType and deviceSerial read them).
    KeptText types[kCycleDeviceCount];
    KeptText serials[kCycleDeviceCount];
    /// The type and serial texts longer than kShortTextSize.
    PropertyText longTypes[kCycleDeviceCount];
    PropertyText longSerials[kCycleDeviceCount];
    /// Prop_TrackingSystemName_String, read with --missing once, when a device (or a base
    /// station) is first seen (monitor/missing/missing_check.cpp); empty without the word.
    PropertyText trackingSystems[kCycleDeviceCount];
};

/// The text `kept` holds, `longText` being its buffer for a long one.
inline std::string_view keptText(const KeptText& kept, const PropertyText& longText)
{
    return kept.length <= kShortTextSize ? std::string_view(kept.shortText, kept.length)
                                         : longText.view();
}

/// Keeps `text` in `kept` (a long one in `longText`); the copy is skipped while the text stays
/// the same.
inline void keepText(KeptText& kept, PropertyText& longText, std::string_view text)
{
    if (text.size() > kShortTextSize) {
        keepPropertyText(longText, text);
        kept.length = static_cast<std::uint16_t>(longText.length);
        return;
    }
    if (kept.length == text.size() && std::memcmp(kept.shortText, text.data(), text.size()) == 0)
        return;
    std::memcpy(kept.shortText, text.data(), text.size());
    kept.length = static_cast<std::uint16_t>(text.size());
}

inline std::string_view deviceType(const CycleDevices& devices, vr::TrackedDeviceIndex_t index)
{
    return keptText(devices.types[index], devices.longTypes[index]);
}

inline std::string_view deviceSerial(const CycleDevices& devices, vr::TrackedDeviceIndex_t index)
{
    return keptText(devices.serials[index], devices.longSerials[index]);
}

inline bool isWatched(const CycleDevices& devices, vr::TrackedDeviceIndex_t index)
{
    return ((devices.watched >> index) & 1u) != 0;
}

inline bool wasWatched(const CycleDevices& devices, vr::TrackedDeviceIndex_t index)
{
    return ((devices.watchedBefore >> index) & 1u) != 0;
}

/// Watched this cycle, or the cycle before: the indices anything has to look at.
inline bool isWatchedOrGone(const CycleDevices& devices, vr::TrackedDeviceIndex_t index)
{
    return (((devices.watched | devices.watchedBefore) >> index) & 1u) != 0;
}

/// Watched the cycle before and no longer: switched off (or no longer a controller or tracker).
inline bool isGone(const CycleDevices& devices, vr::TrackedDeviceIndex_t index)
{
    return !isWatched(devices, index) && wasWatched(devices, index);
}

inline bool isControllerClass(const CycleDevices& devices, vr::TrackedDeviceIndex_t index)
{
    return ((devices.controllers >> index) & 1u) != 0;
}

/// The pose's tracking result as the number the runtime wrote. A driver may write one the enum
/// has no room for; read as the enum, that would be undefined, so it is read as an integer.
inline int trackingResultNumber(const vr::TrackedDevicePose_t& pose)
{
    int number = 0;
    static_assert(sizeof number == sizeof pose.eTrackingResult, "the enum is an int");
    std::memcpy(&number, &pose.eTrackingResult, sizeof number);
    return number;
}
