/*
 * Writes summarized sessions as plain text for a console. For each report, reportText puts out a
 * title line, notes, a device table and the lost-together moments, collecting cells from
 * deviceCell column by column and leaving the layout to appendTable. The phrase functions
 * sessionTitle, sessionEnding, lostTogetherDevices and devicesNotShownNote return bare text, and
 * reportText adds the indents and line ends. Sessions are read through the pointer in each
 * SessionReport, so the records must outlive the call.
 */
#include "report_text.h"

#include "clock_text.h"
#include "device_columns.h"
#include "missing_notes.h"
#include "result_words.h"
#include "text_escape.h"
#include "what_to_try.h"

#include <algorithm>

namespace {

struct Column {
    std::string heading;
    bool rightAligned;
    std::vector<std::string> cells;
};

// The first column sets the number of rows, so every other column needs at least as many cells.
void appendTable(std::string& out, const std::vector<Column>& columns)
{
    if (columns.empty())
        return;
    std::vector<std::size_t> widths;
    for (const Column& column : columns) {
        std::size_t width = column.heading.size();
        for (const std::string& cell : column.cells)
            width = std::max(width, cell.size());
        widths.push_back(width);
    }
    // Row 0 is the heading and row r shows cells[r - 1], hence the <=: three cells give four
    // lines.
    for (std::size_t row = 0; row <= columns[0].cells.size(); ++row) {
        std::string line;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::string& cell = row == 0 ? columns[c].heading : columns[c].cells[row - 1];
            // The width is the largest size in the column, so this unsigned subtraction cannot
            // wrap.
            const std::string pad(widths[c] - cell.size(), ' ');
            line += "  ";
            line += columns[c].rightAligned ? pad + cell : cell + pad;
        }
        // Drops the padding after the last cell. For a line of blanks only, the search gives npos,
        // npos + 1 is 0, and the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
}

} // namespace

std::string sessionTitle(const RecordSession& session)
{
    return formatDate(session.start.wallMs) + " " + formatClock(session.start.wallMs, false) + " " +
           formatUtcOffset(session.start.utcOffsetMinutes);
}

std::string sessionEnding(const RecordSession& session)
{
    // cutOff matters only without an end line; a session that has one is described by its signal
    // or its word.
    if (!session.ended && session.cutOff)
        return "ended abruptly (no end line)";
    if (!session.ended)
        return "no end line (still running, or trackwatch was stopped without one)";
    // The signal says more than the word: "interrupt" alone, from a record older than the
    // signal field, may have been Ctrl+Break or a SIGTERM as well as Ctrl+C.
    switch (session.endSignal) {
    // No signal number: the word in endHow decides, after the switch.
    case 0:
        break;
    case kRecordSignalInterrupt:
        return "ended by an interrupt (Ctrl+C)";
    case kRecordSignalBreak:
        return "ended by Ctrl+Break";
    case kRecordSignalTerminate:
        return "ended by SIGTERM";
    case kRecordSignalHangUp:
        return "ended by a hang-up";
    default:
        return "ended by signal " + std::to_string(session.endSignal);
    }
    const std::optional<EndCause> cause = endCauseFromName(session.endHow);
    // A word that names no known cause is still shown, but it is text from the record and so goes
    // through printable.
    if (!cause)
        return "ended (" + printable(shownText(session.endHow)) + ")";
    return endCauseWords(*cause);
}

// Needs a moment with at least one start, since front() is read unchecked; the devices are named
// in the order of the starts.
std::string lostTogetherDevices(const RecordSession& session, const LostTogether& moment)
{
    std::string text;
    std::int64_t lastMs = moment.starts.front().tMs;
    for (const auto& start : moment.starts) {
        text +=
            (text.empty() ? "" : ", ") + printable(deviceShortName(session.devices[start.device]));
        // Starts at 5000, 5040 and 5120 ms leave 5120 here, so the text ends with a duration of
        // 120 ms.
        lastMs = std::max(lastMs, start.tMs);
    }
    if (lastMs == moment.starts.front().tMs)
        return text + " at the same moment";
    return text + " within " + formatDuration(lastMs - moment.starts.front().tMs);
}

std::string devicesNotShownNote(const SessionReport& report)
{
    return "and " + std::to_string(report.devicesNotShown) + " more devices, not shown: the " +
           std::to_string(kMostShownDevices) +
           " lost longest are (an index whose texts keep changing is another device each time)";
}

std::string reportText(const std::vector<SessionReport>& sessions)
{
    std::string out;
    for (const SessionReport& report : sessions) {
        const RecordSession& session = *report.session;
        const SessionSummary& summary = report.summary;
        if (!out.empty())
            out += "\n";
        out += "Session " + sessionTitle(session) + " (" + session.file + " line " +
               std::to_string(session.startLine) + "): " + formatDuration(summary.lengthMs) + ", " +
               sessionEnding(session) + "\n";

        out += missingNotesText(session);
        std::vector<Column> columns;
        for (const DeviceColumnInfo& column : deviceColumns(report)) {
            Column text{column.heading, column.number, {}};
            // Each column walks deviceOrder in full, which keeps a device on one row and gives the
            // columns the equal lengths appendTable relies on.
            for (const std::uint32_t device : report.deviceOrder)
                text.cells.push_back(printable(deviceCell(report, device, column.column)));
            columns.push_back(std::move(text));
        }
        if (report.deviceOrder.empty())
            out += "  No device lines.\n";
        else
            appendTable(out, columns);
        if (report.devicesNotShown > 0)
            out += "  " + devicesNotShownNote(report) + "\n";

        for (const AvatarReading* avatar : sessionAvatars(session))
            out += "  Avatar " + printable(avatar->id) + " " + avatarTakesText(*avatar) + "\n";

        const auto& moments = summary.lostTogether;
        if (moments.empty()) {
            // The 1 s is spelled out here, while the grouping uses kLostTogetherWindowMs; the two
            // have to change together.
            out += "  Lost together (2 or more devices within 1 s): never\n";
            continue;
        }
        out += "  Lost together (2 or more devices within 1 s): " + std::to_string(moments.size()) +
               (moments.size() == 1 ? " time\n" : " times\n");
        // With 130 moments, the line above says 130, this loop lists 100 and the line after it
        // counts the other 30.
        for (std::size_t i = 0; i < moments.size() && i < kListedLostTogether; ++i) {
            out += "    " +
                   formatClock(moments[i].starts.front().wallMs, true) + "  " +
                   lostTogetherDevices(session, moments[i]) + "\n";
        }
        if (moments.size() > kListedLostTogether)
            out += "    and " + std::to_string(moments.size() - kListedLostTogether) + " more\n";
    }
    return out;
}
