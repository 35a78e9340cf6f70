#pragma once

#include "classify.h"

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

/// "HH:MM:SS.mmm" plus its terminator.
using TimestampText = std::array<char, 13>;

/// Local time of day of a moment given in milliseconds since the Unix epoch; milliseconds are
/// truncated, not rounded.
TimestampText formatTimestamp(std::int64_t millisecondsSinceEpoch);

/// Longest line: timestamp, index, both 1024-byte property texts with every byte escaped (four
/// bytes each), the fixed pieces and at most 64 bytes of what is said.
constexpr std::size_t kMaxTransitionLineSize = 2 * 4 * 1024 + 128;

/// Writes a console line about a device into `line` and returns its length (with the end of
/// line): "10:07:03.045 #4 [vive_tracker_waist|LHR-1] " and then `what`, at most 64 bytes. In
/// the runtime's texts the bytes below 0x20 and 0x7f, which a terminal would act on, are written
/// as \xNN; every other byte as it is.
std::size_t formatDeviceLine(char* line, const TimestampText& timestamp,
                             vr::TrackedDeviceIndex_t deviceIndex, std::string_view controllerType,
                             std::string_view serialNumber, std::string_view what);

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
