#include "classify.h"

namespace {

/// True when the k-th character from the end exists and is `expected`.
bool charFromEndIs(std::string_view text, std::size_t k, char expected)
{
    return k <= text.size() && text[text.size() - k] == expected;
}

} // namespace

std::string_view bodySlotName(BodySlot slot)
{
    static constexpr std::string_view kNames[kBodySlotCount] = {
        "LeftHand",  "RightHand",  "LeftFoot", "RightFoot", "LeftShoulder", "RightShoulder",
        "LeftElbow", "RightElbow", "LeftKnee", "RightKnee", "Waist",        "Chest",
    };
    return slot < kBodySlotCount ? kNames[slot] : std::string_view{};
}

BodySlot slotForControllerRole(vr::ETrackedControllerRole role)
{
    return role == vr::TrackedControllerRole_RightHand ? RightHand : LeftHand;
}

BodySlot slotForTrackerType(std::string_view text)
{
    // The rules look at fixed places near the end because drivers put the body role last
    // ("vive_tracker_left_foot"); their order matters: "left_wrist" is Waist by its fifth-last
    // character before its last character could make it an elbow.
    if (charFromEndIs(text, 5, 'w'))
        return Waist;
    if (charFromEndIs(text, 5, 'c'))
        return Chest;
    if (charFromEndIs(text, 1, 't'))
        return charFromEndIs(text, 7, 'f') ? LeftFoot : RightFoot;
    if (charFromEndIs(text, 1, 'e'))
        return charFromEndIs(text, 7, 'f') ? LeftKnee : RightKnee;
    if (charFromEndIs(text, 1, 'w'))
        return charFromEndIs(text, 8, 'f') ? LeftElbow : RightElbow;
    if (charFromEndIs(text, 11, 'f'))
        return LeftShoulder;
    if (charFromEndIs(text, 11, 'h'))
        return RightShoulder;
    return LeftHand;
}

BodySlot classifyDevice(vr::IVRSystem* system, vr::ETrackedDeviceClass deviceClass,
                        vr::TrackedDeviceIndex_t deviceIndex, std::string_view controllerType)
{
    if (deviceClass == vr::TrackedDeviceClass_Controller)
        return slotForControllerRole(system->GetControllerRoleForTrackedDeviceIndex(deviceIndex));
    return slotForTrackerType(controllerType);
}
