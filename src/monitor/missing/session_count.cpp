#include "monitor/missing/session_count.h"

#include <openvr.h>

SessionCount startSessionCount(std::chrono::steady_clock::time_point connectedAt)
{
    SessionCount count;
    count.connectedAt = connectedAt;
    count.lastLook = connectedAt;
    return count;
}

bool noteHeadsetActivity(SessionCount& count, int activityLevel,
                         std::chrono::steady_clock::time_point now)
{
    if (count.counts)
        return false;
    if (count.wornAtLastLook && now > count.lastLook)
        count.worn += now - count.lastLook;
    count.lastLook = now;
    // Worn: in use now, or in use half a second ago. Idle, standby and their timeouts are a
    // headset put down; a number the header does not name says nothing, as unknown does.
    count.wornAtLastLook = activityLevel == vr::k_EDeviceActivityLevel_UserInteraction ||
                           activityLevel == vr::k_EDeviceActivityLevel_UserInteraction_Timeout;
    const bool said = activityLevel >= vr::k_EDeviceActivityLevel_Idle &&
                      activityLevel <= vr::k_EDeviceActivityLevel_Idle_Timeout;
    count.levelKnown = count.levelKnown || said;
    count.counts = count.worn >= kWornTimeThatCounts ||
                   (!count.levelKnown && now - count.connectedAt >= kUnknownLevelTimeThatCounts);
    return count.counts;
}
