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

/// Losses while out of range: line of sight to the base stations. Switched off flat: charge.
/// Switched off with charge left: the radio dongle's place, the tracker's sleep timeout.
/// Several lost together: a base station or the dongle they share.
std::vector<Suggestion> whatToTry(const SessionReport& report);
