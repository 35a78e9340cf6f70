#pragma once

#include "classify.h"
#include "monitor/cycle/device_line.h"

#include <openvr.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

/// The slots the tracking state has room for: the twelve in use (kBodySlotCount) and eight kept
/// free, so that body parts added later fit the table without changing its shape.
constexpr std::size_t kSlotStateRoom = 20;
static_assert(kSlotStateRoom >= kBodySlotCount, "every slot in use has its state");

/// Tracking state per body slot, true while tracking; every slot starts as not tracking, so
/// its first valid pose writes "Tracking".
using SlotStateTable = std::array<bool, kSlotStateRoom>;

enum class Transition { None, Tracking, Lost };

/// Compares a device's pose validity with its slot's remembered state and updates the state.
/// Devices sharing a slot share its state.
Transition noteTrackingState(SlotStateTable& table, BodySlot slot, bool poseValid);

/// A transition's line is a device line (device_line.h).
constexpr std::size_t kMaxTransitionLineSize = kMaxDeviceLineSize;

/// Writes the console line for a transition into `line` and returns its length (with the
/// end of line), e.g. "10:07:03.045 #4 [vive_tracker_waist|LHR-1] LOST !\n".
std::size_t formatTransitionLine(char* line, const TimestampText& timestamp,
                                 vr::TrackedDeviceIndex_t deviceIndex,
                                 std::string_view controllerType, std::string_view serialNumber,
                                 Transition transition);

/// Writes a line to standard output, stamped with the cycle's wall-clock reading `nowMs`, when
/// the device's pose validity differs from its slot's state; returns the line's transition.
Transition logTransition(vr::TrackedDeviceIndex_t deviceIndex, BodySlot slot,
                   std::string_view controllerType, std::string_view serialNumber, bool poseValid,
                   std::int64_t nowMs);
