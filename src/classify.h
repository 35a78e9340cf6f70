#pragma once

#include <openvr.h>

#include <cstdint>
#include <string_view>

/// The body part a device stands for; also its bit in the lost mask.
using BodySlot = std::uint32_t;

enum : BodySlot {
    LeftHand = 0,
    RightHand = 1,
    LeftFoot = 2,
    RightFoot = 3,
    LeftShoulder = 4,
    RightShoulder = 5,
    LeftElbow = 6,
    RightElbow = 7,
    LeftKnee = 8,
    RightKnee = 9,
    Waist = 10,
    Chest = 11,
};

/// Number of slots classification produces (0 to 11).
constexpr BodySlot kBodySlotCount = 12;

/// The slot's name as the README's table and the avatar parameters spell it ("LeftFoot"); ""
/// for a number classification never produces.
std::string_view bodySlotName(BodySlot slot);

/// Slot of a hand controller: right hand for the right-hand role, left hand for every other.
BodySlot slotForControllerRole(vr::ETrackedControllerRole role);

/// Slot of a generic tracker, read from single characters near the end of its controller type
/// text; a position the text does not reach counts as no match.
BodySlot slotForTrackerType(std::string_view controllerType);

/// Slot of a connected controller or generic tracker. Controllers ask the runtime for their role
/// and ignore the type text; trackers are classified by the text alone.
BodySlot classifyDevice(vr::IVRSystem* system, vr::ETrackedDeviceClass deviceClass,
                        vr::TrackedDeviceIndex_t deviceIndex, std::string_view controllerType);
