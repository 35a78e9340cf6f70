#pragma once

#include "record.h"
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

/// The columns of the device table, the console's and the page's: battery columns only for a
/// session with battery lines, "why lost" only for one whose lines give results.
enum class DeviceColumn {
    Device,
    Slot,
    Type,
    Serial,
    Losses,
    LostMs,
    Longest,
    ShareLost,
    Offs,
    OffMs,
    LowestBattery,
    OffBattery,
    WhyLost,
    AtTheEnd
};
std::vector<DeviceColumn> deviceColumns(const SessionReport& report);

/// A column's heading on the console.
const char* consoleHeading(DeviceColumn column);

/// A device's cell in a column, its texts as the record has them (not yet made printable).
std::string deviceCell(const SessionReport& report, std::uint32_t device, DeviceColumn column);

/// Cells that are numbers, aligned right.
bool isNumberColumn(DeviceColumn column);

/// The results of a device's losses, at each loss's start.
std::vector<std::int32_t> lossResults(const DeviceHistory& history);

/// "lost at the end", "off at the end" (also for a device whose index another one took), or
/// nothing for a device still tracking.
std::string endStateNote(DeviceState state);

/// "Chest #4, LeftKnee #7 within 120 ms", or "... at the same moment".
std::string lostTogetherDevices(const RecordSession& session, const LostTogether& moment);

/// The console's version of the report: per session its title, one line per device and the
/// lost-together moments.
std::string reportText(const std::vector<SessionReport>& sessions);
