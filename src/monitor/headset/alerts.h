#pragma once

#include "classify.h"
#include "osc/lost_mask_datagram.h"

#include <openvr.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

// The moments brought into the headset (--haptics, --notify): a body part lost for a while and
// tracking again, a device switched off, a battery warning. They are the console's own lines;
// this only decides which of them reach the player, and with what.

/// A slot lost this long without a break alerts (the hands never do: the player sees them).
constexpr std::chrono::milliseconds kLostAlertDelay{2000};

enum class AlertKind : std::uint8_t { Lost, Back, SwitchedOff, Battery };

struct Alert {
    AlertKind kind = AlertKind::Lost;
    /// Lost and Back: the slots it names, a bit each; SwitchedOff and Battery: the device's slot.
    LostMask slots = 0;
    vr::TrackedDeviceIndex_t index = 0; ///< SwitchedOff and Battery: the device
    bool handController = false;        ///< SwitchedOff: the device is a hand controller
    int percent = -1; ///< Battery: the warning's level; SwitchedOff: the last level, -1 unknown
};

/// Per slot: losses on their way to an alert, and the alerts that wait for "tracking again".
struct LossWatch {
    LostMask pending = 0;
    LostMask alerted = 0;
    std::chrono::steady_clock::time_point since[kBodySlotCount]{};
};

/// What one cycle brings for the slots' alerts.
struct SlotAlerts {
    LostMask lost = 0; ///< slots whose loss reached kLostAlertDelay this cycle
    LostMask back = 0; ///< slots that had a lost alert and are tracking again
};

/// One cycle's slots: `lostLines` the slots whose console line said "LOST !", `trackingLines`
/// those that said "Tracking", `lost` the cycle's lost mask. A loss counts from its "LOST !"
/// cycle while every cycle after finds it lost; a cycle that does not (tracking again, or its
/// device switched off) ends it without an alert.
SlotAlerts noteSlotAlerts(LossWatch& watch, LostMask lostLines, LostMask trackingLines,
                          LostMask lost, std::chrono::steady_clock::time_point now);

/// Which hands an alert is felt in: a bit each, kLeftHandSide and kRightHandSide.
constexpr std::uint8_t kLeftHandSide = 1;
constexpr std::uint8_t kRightHandSide = 2;
std::uint8_t alertSides(const Alert& alert);

/// The notification's text ("LeftFoot, Waist lost", "LeftFoot battery 10 %"), NUL-terminated,
/// cut to fit `size`; returns its length.
std::size_t formatAlertText(const Alert& alert, char* text, std::size_t size);

