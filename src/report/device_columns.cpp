/*
 * Turns a session report into the device table, one heading list and one cell at a time.
 * deviceColumns picks from a fixed table the columns the session has data for, and deviceCell
 * makes the text of one of them for one device. The session gives a device's texts and the summary
 * its figures, both found by the same row number. Nothing is kept between calls, so cells can be
 * asked for in any order.
 */
#include "device_columns.h"

#include "clock_text.h"
#include "result_words.h"
#include "text_escape.h"

#include <algorithm>

namespace {

// The entries' order is the order on the page, since deviceColumns copies them front to back. A
// new column also needs a case in deviceCell, or its cells stay empty.
const DeviceColumnInfo kDeviceColumns[] = {
    {DeviceColumn::Device, "device", false, false, ColumnShown::Always},
    {DeviceColumn::Slot, "slot", false, false, ColumnShown::Always},
    {DeviceColumn::Type, "type", false, true, ColumnShown::Always},
    {DeviceColumn::Serial, "serial", false, false, ColumnShown::Always},
    {DeviceColumn::Losses, "losses", true, false, ColumnShown::Always},
    {DeviceColumn::LostMs, "time lost", true, false, ColumnShown::Always},
    {DeviceColumn::Longest, "longest loss", true, false, ColumnShown::Always},
    {DeviceColumn::ShareLost, "share lost", true, false, ColumnShown::Always},
    {DeviceColumn::Offs, "switched off", true, false, ColumnShown::Always},
    {DeviceColumn::OffMs, "time off", true, false, ColumnShown::Always},
    {DeviceColumn::LowestBattery, "lowest battery", true, false, ColumnShown::WithBatteryLines},
    {DeviceColumn::OffBattery, "battery at switch-off", false, true, ColumnShown::WithBatteryLines},
    {DeviceColumn::WhyLost, "why lost", false, true, ColumnShown::WithResults},
    {DeviceColumn::AtTheEnd, "at the end", false, false, ColumnShown::Always},
};

// One change with a result other than kNoTrackingResult shows the column for the whole table.
bool sessionHasResults(const RecordSession& session)
{
    return std::any_of(session.changes.begin(), session.changes.end(), [](const StateChange& c) {
        return c.result != kNoTrackingResult;
    });
}

/// The results of a device's losses, at each loss's start.
std::vector<std::int32_t> lossResults(const DeviceHistory& history)
{
    std::vector<std::int32_t> results;
    for (const Span& span : history.lost)
        results.push_back(span.result);
    return results;
}

std::string offLevelsText(const DeviceHistory& history)
{
    std::string text;
    for (const float level : history.offLevels)
        text += (text.empty() ? "" : ", ") + formatBattery(level);
    return text;
}

} // namespace

std::vector<DeviceColumnInfo> deviceColumns(const SessionReport& report)
{
    const RecordSession& session = *report.session;
    const bool results = sessionHasResults(session);
    const bool battery = !session.batteries.empty();
    std::vector<DeviceColumnInfo> columns;
    for (const DeviceColumnInfo& column : kDeviceColumns) {
        // A session with results but no battery lines loses the two battery columns and keeps the
        // other 12 of 14.
        if ((column.shown == ColumnShown::WithBatteryLines && !battery) ||
            (column.shown == ColumnShown::WithResults && !results))
            continue;
        columns.push_back(column);
    }
    return columns;
}

std::string deviceCell(const SessionReport& report, std::uint32_t device, DeviceColumn column)
{
    // `device` is a row in both lists, not the number shown after '#', and must be in range for
    // each.
    const RecordDevice& info = report.session->devices[device];
    const DeviceHistory& history = report.summary.devices[device];
    switch (column) {
    case DeviceColumn::Device:
        return "#" + std::to_string(info.index);
    case DeviceColumn::Slot:
    case DeviceColumn::Type:
    case DeviceColumn::Serial:
        // The dereference holds because deviceCellInFull gives a value for exactly these three
        // columns. A column added to this group must be added there too.
        return shownText(*deviceCellInFull(info, column));
    case DeviceColumn::Losses:
        return std::to_string(history.losses);
    case DeviceColumn::LostMs:
        return formatDuration(history.lostMs);
    case DeviceColumn::Longest:
        return formatDuration(history.longestLossMs);
    case DeviceColumn::ShareLost:
        return formatShare(history.shareLost);
    case DeviceColumn::Offs:
        return std::to_string(history.offs);
    case DeviceColumn::OffMs:
        return formatDuration(history.offMs);
    case DeviceColumn::LowestBattery:
        // Without a battery entry the cell stays empty, and lowestBattery is not read.
        return history.battery.empty() ? "" : formatBattery(history.lowestBattery);
    case DeviceColumn::OffBattery:
        return offLevelsText(history);
    case DeviceColumn::WhyLost:
        return countedResultWords(lossResults(history));
    case DeviceColumn::AtTheEnd:
        return endStateNote(history.endState);
    }
    return "";
}

// The view looks into the device's own text, so it must not outlive the device or a change to that
// text.
std::optional<std::string_view> deviceCellInFull(const RecordDevice& device, DeviceColumn column)
{
    switch (column) {
    case DeviceColumn::Slot:
        return device.slot;
    case DeviceColumn::Type:
        return device.type;
    case DeviceColumn::Serial:
        return device.serial;
    default:
        return std::nullopt;
    }
}

std::string endStateNote(DeviceState state)
{
    switch (state) {
    case DeviceState::Lost:
        return "lost at the end";
    case DeviceState::Off:
    // readDevice records Unseen for a device when another one appears under its index.
    case DeviceState::Unseen:
        return "off at the end";
    case DeviceState::Tracking:
        break;
    }
    return "";
}
