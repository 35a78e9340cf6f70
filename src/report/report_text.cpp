#include "report_text.h"

#include "clock_text.h"
#include "text_escape.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kColumns = 9;
using TableRow = std::array<std::string, kColumns>;

// Left-aligned texts, then right-aligned numbers, then a note.
constexpr bool kRightAligned[kColumns] = {false, false, false, false, true,
                                          true,  true,  true,  false};

void appendTable(std::string& out, const std::vector<TableRow>& rows)
{
    std::array<std::size_t, kColumns> widths{};
    for (const TableRow& row : rows)
        for (std::size_t c = 0; c < kColumns; ++c)
            widths[c] = std::max(widths[c], row[c].size());
    for (const TableRow& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::string pad(widths[c] - row[c].size(), ' ');
            line += "  ";
            line += kRightAligned[c] ? pad + row[c] : row[c] + pad;
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
}

} // namespace

std::string endStateNote(DeviceState state)
{
    switch (state) {
    case DeviceState::Lost:
        return "lost at the end";
    case DeviceState::Off:
    case DeviceState::Unseen:
        return "off at the end";
    case DeviceState::Tracking:
        break;
    }
    return "";
}

std::string sessionTitle(const RecordSession& session)
{
    return formatDate(session.start.wallMs) + " " + formatClock(session.start.wallMs, false) + " " +
           formatUtcOffset(session.start.utcOffsetMinutes);
}

std::string sessionEnding(const RecordSession& session)
{
    if (!session.ended)
        return "ended abruptly (no end line)";
    // The signal says more than the word: "interrupt" alone, from a record older than the
    // signal field, may have been Ctrl+Break or a SIGTERM as well as Ctrl+C.
    switch (session.endSignal) {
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
    if (!cause)
        return "ended (" + printable(session.endHow) + ")";
    switch (*cause) {
    case EndCause::Interrupt:
        return "ended by an interrupt";
    case EndCause::HangUp:
        return "ended by a hang-up";
    case EndCause::ConsoleClosed:
        return "ended when its console closed";
    case EndCause::RuntimeQuit:
        return "ended when the OpenVR runtime quit";
    case EndCause::Closed:
        return "ended when it was asked to close";
    }
    return "ended (" + printable(session.endHow) + ")";
}

std::string lostTogetherDevices(const RecordSession& session, const LostTogether& moment)
{
    std::string text;
    std::int64_t lastMs = moment.starts.front().tMs;
    for (const auto& start : moment.starts) {
        text +=
            (text.empty() ? "" : ", ") + printable(deviceShortName(session.devices[start.device]));
        lastMs = std::max(lastMs, start.tMs);
    }
    if (lastMs == moment.starts.front().tMs)
        return text + " at the same moment";
    return text + " within " + formatDuration(lastMs - moment.starts.front().tMs);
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

        std::vector<TableRow> rows = {{"device", "slot", "type", "serial", "losses", "time lost",
                                       "longest loss", "share lost", ""}};
        for (const std::uint32_t device : report.deviceOrder) {
            const RecordDevice& info = session.devices[device];
            const DeviceHistory& history = summary.devices[device];
            rows.push_back({"#" + std::to_string(info.index), printable(info.slot),
                            printable(info.type), printable(info.serial),
                            std::to_string(history.losses), formatDuration(history.lostMs),
                            formatDuration(history.longestLossMs), formatShare(history.shareLost),
                            endStateNote(history.endState)});
        }
        if (report.deviceOrder.empty())
            out += "  No device lines.\n";
        else
            appendTable(out, rows);

        const auto& moments = summary.lostTogether;
        if (moments.empty()) {
            out += "  Lost together (2 or more devices within 1 s): never\n";
            continue;
        }
        out += "  Lost together (2 or more devices within 1 s): " + std::to_string(moments.size()) +
               (moments.size() == 1 ? " time\n" : " times\n");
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
