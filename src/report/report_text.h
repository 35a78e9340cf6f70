#pragma once

#include "record_reader.h"
#include "session_summary.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Lost-together moments a session lists; more are only counted.
constexpr std::size_t kListedLostTogether = 100;

/// "2026-12-22 19:04:05 UTC+01:00": when the session began, on its own clock.
std::string sessionTitle(const RecordSession& session);

/// How the session ended: "ended by an interrupt (Ctrl+C)", "ended by SIGTERM", "no end line
/// (still running, ...)", or "ended abruptly (no end line)" when its last line was cut off...
std::string sessionEnding(const RecordSession& session);

/// "and 999500 more devices, not shown: ...", for a session with more than kMostShownDevices.
std::string devicesNotShownNote(const SessionReport& report);

/// "Chest #4, LeftKnee #7 within 120 ms", or "... at the same moment".
std::string lostTogetherDevices(const RecordSession& session, const LostTogether& moment);

/// The console's version of the report: per session its title, one line per device and the
/// lost-together moments.
std::string reportText(const std::vector<SessionReport>& sessions);
