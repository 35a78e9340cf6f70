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
/// The avatars --avatar-check read (the last reading of each id, in the order first read) name
/// their problems too: a wrong type, a word missing, a misspelt name, a stale stored
/// configuration, none of the parameters.
std::vector<Suggestion> whatToTry(const SessionReport& report);

/// "a", "a and b", "a, b and c": names in a sentence.
std::string listed(const std::vector<std::string>& names);

/// The last reading of each avatar id of a session, in the order they were first read.
std::vector<const AvatarReading*> sessionAvatars(const RecordSession& session);

/// "takes 13 of the 26 parameters trackwatch sends".
std::string avatarTakesText(const AvatarReading& avatar);
