#pragma once

#include "monitor/headset/alerts.h"

#include <openvr.h>

#include <chrono>
#include <cstdint>

// --haptics: an alert's pattern of buzzes on a hand controller. A buzz is a train of the
// runtime's short pulses (TriggerHapticPulse lasts at most 3999 µs, and a second call on the
// same controller within 5 ms is ignored), played during the interval's wait.

using HapticClock = std::chrono::steady_clock;

/// One pulse's length, and the time from one pulse's start to the next one's on a controller.
constexpr unsigned short kHapticPulseMicroseconds = 3999;
constexpr std::chrono::milliseconds kHapticPulseSpacing{5};
/// The stillness between two patterns on one controller, after the first one's last pulse ends.
constexpr std::chrono::milliseconds kHapticPatternGap{200};
/// Patterns that may wait behind the one playing on a controller; more are dropped.
constexpr std::size_t kMaxWaitingPatterns = 4;

/// Buzzes of `pulses` pulses each, `stillness` apart (from a buzz's last pulse to the next
/// one's first).
struct HapticPattern {
    std::uint8_t buzzes = 0;
    std::uint8_t pulses = 0;
    std::chrono::milliseconds stillness{0};
};

/// The pattern of an alert: none for "tracking again".
HapticPattern hapticPatternFor(AlertKind kind);

/// One controller's pattern playing and those waiting behind it.
struct HapticController {
    HapticPattern waiting[kMaxWaitingPatterns + 1]; ///< [0] plays
    std::uint8_t count = 0;
    std::uint8_t buzz = 0;
    std::uint8_t pulse = 0;
    HapticClock::time_point nextPulse{};
    HapticClock::time_point lastPulse{};
    bool everPulsed = false;
};

/// Every controller's patterns, by device index.
struct HapticSchedule {
    HapticController controllers[vr::k_unMaxTrackedDeviceCount];
    std::uint64_t playing = 0; ///< bit i while controller i has a pattern
    HapticClock::time_point next = HapticClock::time_point::max();
};

/// Queues `pattern` on controller `index` at `now`: it starts at once when the controller is
/// still, else kHapticPatternGap after the patterns before it end. False when it was dropped.
bool queueHapticPattern(HapticSchedule& schedule, vr::TrackedDeviceIndex_t index,
                        const HapticPattern& pattern, HapticClock::time_point now);

/// The controller whose pulse is due at `now`, the earliest first; kNoPulseDue when none is.
constexpr vr::TrackedDeviceIndex_t kNoPulseDue = vr::k_unTrackedDeviceIndexInvalid;
vr::TrackedDeviceIndex_t duePulse(const HapticSchedule& schedule, HapticClock::time_point now);

/// Moves controller `index`'s pattern on past a pulse whose call returned at `madeAt`: the
/// next one is counted from there, so no wait that wakes late or call that takes long brings
/// two pulses closer than the runtime takes them.
void notePulseMade(HapticSchedule& schedule, vr::TrackedDeviceIndex_t index,
                   HapticClock::time_point madeAt);

/// Drops the patterns of every controller not in `connected` (a bit per index).
void keepHapticControllers(HapticSchedule& schedule, std::uint64_t connected);

// The program's schedule, whose pulses go to the runtime.

/// Plays `kind`'s pattern on controller `index` from now on.
void startHapticPattern(vr::TrackedDeviceIndex_t index, AlertKind kind);

/// When the next pulse is due; time_point::max() while no pattern plays.
HapticClock::time_point nextHapticPulse();

/// Makes every pulse due by now (for the interval's wait).
void playDueHapticPulses();

/// Forgets the patterns of controllers that are gone.
void keepHapticControllersConnected(std::uint64_t connectedControllers);
