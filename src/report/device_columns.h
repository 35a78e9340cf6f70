#pragma once

#include "session_summary.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

// The device table's columns, one description for the page and the console alike, so that the
// two always show the same facts under the same headings.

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

/// When a column is there at all.
enum class ColumnShown { Always, WithBatteryLines, WithResults };

struct DeviceColumnInfo {
    DeviceColumn column;
    const char* heading;
    bool number; ///< its cells are numbers, aligned right
    /// Its cells may wrap on the page (between words, and a type text after each '_'), so that
    /// the table fits the window; the others are short and stay whole.
    bool wraps;
    ColumnShown shown;
};

/// A session's columns in order: battery columns only for a session with battery lines, "why
/// lost" only for one whose lines give results.
std::vector<DeviceColumnInfo> deviceColumns(const SessionReport& report);

/// A device's cell in a column, its texts as the record has them (not yet made printable), cut
/// as shownText cuts them.
std::string deviceCell(const SessionReport& report, std::uint32_t device, DeviceColumn column);

/// For a column of the record's own texts (slot, type, serial), the device's text in full.
std::optional<std::string_view> deviceCellInFull(const RecordDevice& device, DeviceColumn column);

/// "lost at the end", "off at the end" (also for a device whose index another one took), or
/// nothing for a device still tracking.
std::string endStateNote(DeviceState state);
