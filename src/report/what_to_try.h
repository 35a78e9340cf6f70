#pragma once

#include "session_summary.h"

#include <cstdint>
#include <string>
#include <vector>

/// One thing to try after a session, drawn from what happened, and the devices it is about.
struct Suggestion {
    std::string text;
    std::vector<std::uint32_t> devices; ///< into RecordSession::devices, in the drawing's order
};

/// A battery at or below this when a device switched off: it ran flat.
constexpr float kFlatBattery = 0.10f;

/// Two devices of one slot in different states (one tracking, one lost) for this long in all:
/// the slot cannot show either of them.
constexpr std::int64_t kSharedSlotApartMs = 5000;

/// Losses while out of range: line of sight to the base stations. Switched off flat: charge.
/// Switched off with charge left: the radio dongle's place, the tracker's sleep timeout.
/// Several lost together: a base station or the dongle they share. Two devices of one slot
/// apart: a role for a tracker whose type names none, else the spare one off or another role.
std::vector<Suggestion> whatToTry(const SessionReport& report);
