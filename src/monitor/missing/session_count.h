#pragma once

#include <chrono>

// --missing: whether this session counts, so that what it did not see is said and remembered.
// A session counts once the headset has been worn for kWornTimeThatCounts in all; a runtime
// that never says whether it is worn (its level stays unknown) counts it
// kUnknownLevelTimeThatCounts after the connection. A headset lying idle is not worn, so a
// session whose headset is never put on never counts: a runtime left running by itself says
// nothing of devices it does not see, and forgets none of them.

constexpr std::chrono::seconds kWornTimeThatCounts{60};
constexpr std::chrono::seconds kUnknownLevelTimeThatCounts{180};

struct SessionCount {
    std::chrono::steady_clock::time_point connectedAt{};
    std::chrono::steady_clock::duration worn{};
    std::chrono::steady_clock::time_point lastLook{};
    bool wornAtLastLook = false;
    /// Whether the runtime has ever said anything but unknown.
    bool levelKnown = false;
    bool counts = false;
};

SessionCount startSessionCount(std::chrono::steady_clock::time_point connectedAt);

/// Takes the headset's activity level (GetTrackedDeviceActivityLevel's EDeviceActivityLevel,
/// as its number) looked at `now`; true once, when the session comes to count with it. The time
/// from a look that found it worn to the next look counts as worn.
bool noteHeadsetActivity(SessionCount& count, int activityLevel,
                         std::chrono::steady_clock::time_point now);
