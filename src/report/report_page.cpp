/*
 * Builds the report as one HTML page with its stylesheet inside, returned as a single string.
 * reportPage writes the head and the summary line, then has appendSession add a section for each
 * session; the helpers append to that same string, so the order of the calls is the order on the
 * page. Devices are passed around as rows, positions that fit both the session's device list and
 * the summary's histories, and become recorded indexes only in the output. Text from the records
 * is escaped before markup is added to it, while the drawing and the missing notes arrive as
 * finished markup.
 */
#include "report_page.h"

#include "clock_text.h"
#include "device_columns.h"
#include "report_text.h"
#include "text_escape.h"
#include "timeline_svg.h"
#include "missing_notes.h"
#include "what_to_try.h"

#include <algorithm>
#include <cstdio>

namespace {

// The lost colour is the one thing the eye has to find; everything else stays quiet.
const char kStyle[] = R"(
body { font: 14px/1.4 system-ui, -apple-system, "Segoe UI", Roboto, Helvetica, Arial, sans-serif;
       color: #202124; background: #fff; margin: 16px 24px; }
h1 { font-size: 20px; margin: 0 0 4px; }
h2 { font-size: 16px; margin: 28px 0 6px; }
h3 { font-size: 14px; margin: 14px 0 4px; }
p { margin: 4px 0; }
.note { color: #5f6368; }
.abrupt { color: #b3261e; font-weight: 600; }
svg.timeline { display: block; font-size: 12px; }
svg.timeline text.label { fill: #202124; }
svg.timeline tspan.slot { font-weight: 600; }
svg.timeline tspan.serial { fill: #5f6368; }
svg.timeline text.tick { fill: #5f6368; text-anchor: middle; }
svg.timeline line.tick { stroke: #dadce0; stroke-width: 1; }
svg.timeline rect { shape-rendering: crispEdges; }
svg.timeline rect.tracked { fill: #e8f0ea; }
svg.timeline rect.unseen { fill: #ffffff; }
svg.timeline rect.off { fill: #9aa0a6; }
svg.timeline rect.lost { fill: #d93025; }
svg.timeline rect.degraded { fill: #f9ab00; }
svg.timeline polyline.battery { fill: none; stroke: #1a73e8; stroke-width: 1; }
svg.timeline line.together { stroke: #202124; stroke-width: 1; stroke-dasharray: 2 2; }
.legend { margin: 6px 0 10px 400px; color: #5f6368; }
.legend span.swatch { display: inline-block; width: 14px; height: 10px; margin: 0 4px 0 14px;
                      vertical-align: baseline; border: 1px solid #dadce0; }
.swatch.tracked { background: #e8f0ea; } .swatch.lost { background: #d93025; }
.swatch.off { background: #9aa0a6; } .swatch.unseen { background: #fff; }
.swatch.degraded { background: #f9ab00; }
.legend span.swatch.battery { border: 0; border-top: 1px solid #1a73e8; height: 0;
                              vertical-align: middle; }
.legend span.swatch.together { border: 0; border-left: 1px dashed #202124; width: 0; }
table.devices { border-collapse: collapse; margin: 4px 0; max-width: 100%; font-size: 13px; }
table.devices th, table.devices td { padding: 2px 6px; border-bottom: 1px solid #e8eaed;
                                     text-align: left; vertical-align: top; }
table.devices td { overflow-wrap: anywhere; }
table.devices th { font-weight: 600; color: #5f6368; vertical-align: bottom; }
table.devices td.n, table.devices th.n { text-align: right; font-variant-numeric: tabular-nums; }
table.devices td.n, table.devices td.whole { white-space: nowrap; }
ol.together { margin: 4px 0; padding-left: 24px; }
ol.together .time { font-variant-numeric: tabular-nums; }
ul.try { margin: 4px 0; padding-left: 24px; max-width: 1100px; }
)";

/// The key to the colours, only of what this session's drawing holds.
std::string legend(const SessionReport& report)
{
    // Each flag, once set by one device, stays set, so the order of the devices does not matter.
    bool lost = false, off = false, unseen = false, degraded = false, battery = false;
    // The test for unseen spans is multiplied out to avoid a division: span times plot width must
    // reach the session length, which means at least one unit of the plot. Were the plot 1000 wide
    // and the session 60000 ms long, a span of 60 ms would count (60000 >= 60000) and one of 59 ms
    // would not. Taking the length as at least 1 keeps an empty span in a session of length 0 from
    // counting, since 0 >= 1 is false.
    for (const DeviceHistory& history : report.summary.devices) {
        lost = lost || !history.lost.empty();
        off = off || !history.off.empty();
        degraded = degraded || !history.degraded.empty();
        battery = battery || !history.battery.empty();
        // As the drawing does: slivers of "not yet there" are not drawn.
        for (const Span& span : history.unseen)
            unseen = unseen || (span.endMs - span.startMs) * kTimelinePlotWidth >=
                                   std::max<std::int64_t>(report.summary.lengthMs, 1);
    }
    // The entry for tracking has no condition, so the key is never empty.
    std::string html = "<p class=\"legend\"><span class=\"swatch tracked\"></span>tracking";
    if (degraded)
        html += "<span class=\"swatch degraded\"></span>tracking, not well (out of range, "
                "calibrating...)";
    if (lost)
        html += "<span class=\"swatch lost\"></span>lost";
    if (off)
        html += "<span class=\"swatch off\"></span>off (switched off or gone; not lost)";
    if (unseen)
        html += "<span class=\"swatch unseen\"></span>not in the record yet";
    // This comes from the session's list of shared moments and not from the device histories, so
    // it needs no flag from the loop.
    if (!report.summary.lostTogether.empty())
        html += "<span class=\"swatch together\"></span>lost together";
    if (battery)
        html += "<span class=\"swatch battery\"></span>battery (bar's foot 0 %, top 100 %)";
    return html + "</p>\n";
}

/// A type text such as vive_tracker_right_shoulder may wrap after each underscore, so that
/// the longest one does not widen the table beyond the window.
std::string breakableAtUnderscores(const std::string& html)
{
    // Takes text that is already escaped: the tag added here has to reach the page as markup, and
    // escaping afterwards would show it as text. "a_b" becomes "a_<wbr>b".
    std::string out;
    for (const char c : html) {
        out += c;
        if (c == '_')
            out += "<wbr>";
    }
    return out;
}

/// "60 %, 59 %" may wrap after the comma, never between a number and its unit.
std::string unitsKept(std::string html)
{
    // Only the space is replaced, the percent sign stays: "60 %, 59 %" becomes "60&#160;%,
    // 59&#160;%", with the space after the comma still free to wrap. The search can resume at the
    // same position because the text there now begins with the entity, which does not match again.
    // Like the function above, this works on escaped text.
    for (std::size_t at = html.find(" %"); at != std::string::npos; at = html.find(" %", at))
        html.replace(at, 1, "&#160;");
    return html;
}

// The word for the row's data-end-state attribute. A device that ends Unseen shares "off" with one
// that ends Off, as both leave the switch without returning.
const char* endStateWord(DeviceState state)
{
    switch (state) {
    case DeviceState::Tracking:
        return "tracking";
    case DeviceState::Lost:
        return "lost";
    case DeviceState::Off:
    case DeviceState::Unseen:
        break;
    }
    return "off";
}

std::string levelAttribute(float level)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3g", static_cast<double>(level));
    return buffer;
}

/// The longest text a cell of a column that stays whole keeps on one line.
constexpr std::size_t kLongestWholeCell = 24;

// The columns are chosen once for the session and used for the heading and for every row, which
// keeps the cells under their headings.
void appendDeviceTable(std::string& html, const SessionReport& report)
{
    const RecordSession& session = *report.session;
    const std::vector<DeviceColumnInfo> columns = deviceColumns(report);
    html += "<table class=\"devices\">\n<tr>";
    for (const DeviceColumnInfo& column : columns)
        html += std::string(column.number ? "<th class=\"n\">" : "<th>") + column.heading +
                "</th>";
    html += "</tr>\n";
    // The order holds rows, not recorded indexes, and the same row picks the device's texts and
    // its history. The two lists must therefore run in parallel.
    for (const std::uint32_t device : report.deviceOrder) {
        const RecordDevice& info = session.devices[device];
        const DeviceHistory& history = report.summary.devices[device];
        // Both numbers are needed: the recorded index can occur in several rows, when it turned up
        // with other texts, while the row number is unique within the session. Times are in
        // milliseconds, unrounded, for scripts that read the page.
        html += "<tr data-device=\"" + std::to_string(info.index) + "\" data-row=\"" +
                std::to_string(device) + "\" data-losses=\"" + std::to_string(history.losses) +
                "\" data-lost-ms=\"" + std::to_string(history.lostMs) + "\" data-longest-ms=\"" +
                std::to_string(history.longestLossMs) + "\" data-offs=\"" +
                std::to_string(history.offs) + "\" data-off-ms=\"" + std::to_string(history.offMs) +
                "\" data-end-state=\"" + endStateWord(history.endState) + "\"";
        // Without battery readings the attribute is left out, so that a missing value cannot be
        // taken for a level of 0.
        if (!history.battery.empty())
            html += " data-lowest-battery=\"" + levelAttribute(history.lowestBattery) + "\"";
        html += ">";
        for (const DeviceColumnInfo& column : columns) {
            // The plain text is kept beside the escaped one because the length limit is measured
            // on it; an "&" would otherwise count as the several characters of its entity. The
            // size is in bytes, so letters outside ASCII reach the limit sooner.
            const std::string text = deviceCell(report, device, column.column);
            const std::string cell = escapeHtml(text);
            // A driver's serial or slot text far longer than usual wraps after all, so that
            // the table still fits the window.
            const bool whole = !column.wraps && text.size() <= kLongestWholeCell;
            // One cut short for showing is there in full (up to a title's size) as its tooltip.
            const std::optional<std::string_view> full = deviceCellInFull(info, column.column);
            // A column may have no full text to offer, which leaves the optional empty and the
            // cell without a tooltip.
            const std::string title = full && isCutForShowing(*full)
                                          ? " title=\"" + escapeHtml(titleText(*full)) + "\""
                                          : std::string();
            // The number class is tested first, so a number cell never gets the "whole" class; the
            // stylesheet keeps both on one line. A cell with neither class may wrap. Only the type
            // column gets break points at underscores, the others get their units held together.
            html += std::string(column.number ? "<td class=\"n\"" + title + ">"
                                : whole       ? "<td class=\"whole\"" + title + ">"
                                              : "<td" + title + ">") +
                    (column.column == DeviceColumn::Type ? breakableAtUnderscores(cell)
                                                         : unitsKept(cell)) +
                    "</td>";
        }
        html += "</tr>\n";
    }
    html += "</table>\n";
}

// With no suggestions nothing is written, not even the heading.
void appendWhatToTry(std::string& html, const SessionReport& report)
{
    const std::vector<Suggestion> suggestions = whatToTry(report);
    if (suggestions.empty())
        return;
    html += "<h3>What to try</h3>\n<ul class=\"try\">\n";
    for (const Suggestion& suggestion : suggestions) {
        html += "<li data-devices=\"";
        // The suggestion's rows are turned into recorded indexes, separated by spaces and with
        // none in front of the first: "3 5". Two rows that held the same index give the same
        // number twice.
        for (std::size_t d = 0; d < suggestion.devices.size(); ++d)
            html += (d ? " " : "") +
                    std::to_string(report.session->devices[suggestion.devices[d]].index);
        html += "\">" + escapeHtml(suggestion.text) + "</li>\n";
    }
    html += "</ul>\n";
}

// Unlike the avatars and the suggestions, this part keeps its heading when there is nothing to
// list and says so in a sentence.
void appendLostTogether(std::string& html, const SessionReport& report)
{
    const RecordSession& session = *report.session;
    const auto& moments = report.summary.lostTogether;
    html += "<h3>Lost together</h3>\n";
    if (moments.empty()) {
        html += "<p class=\"note\">No two devices started a loss within a second of each other: "
                "the losses above are each device's own.</p>\n";
        return;
    }
    html += "<p class=\"note\">Moments when two or more devices started a loss within a second "
            "of the first of them. Several at once point at something they share (a base "
            "station hidden or bumped, the radio, the room) rather than one tracker.</p>\n"
            "<ol class=\"together\">\n";
    // Stops at the end of the list or at the limit, whichever comes first; the line after the list
    // counts the rest. Three moments beyond the limit give "and 3 more."
    for (std::size_t i = 0; i < moments.size() && i < kListedLostTogether; ++i) {
        // The first start stands for the whole moment, in the attribute and in the clock time
        // shown, so a moment must hold at least one start.
        const std::int64_t tMs = moments[i].starts.front().tMs;
        html += "<li data-start-ms=\"" + std::to_string(tMs) + "\" data-devices=\"";
        for (std::size_t d = 0; d < moments[i].starts.size(); ++d)
            html +=
                (d ? " " : "") + std::to_string(session.devices[moments[i].starts[d].device].index);
        html += "\"><span class=\"time\">" + formatClock(moments[i].starts.front().wallMs, true) +
                "</span> " + escapeHtml(lostTogetherDevices(session, moments[i])) + "</li>\n";
    }
    html += "</ol>\n";
    if (moments.size() > kListedLostTogether)
        html += "<p class=\"note\">and " + std::to_string(moments.size() - kListedLostTogether) +
                " more.</p>\n";
}

void appendAvatars(std::string& html, const SessionReport& report)
{
    // The list holds pointers to readings, so nothing is copied here and the session has to stay
    // alive while they are used.
    const std::vector<const AvatarReading*> avatars = sessionAvatars(*report.session);
    if (avatars.empty())
        return;
    html += "<h3>Avatars</h3>\n<p class=\"note\">What --avatar-check found of each avatar the "
            "avatar application had on, as last read.</p>\n<ul class=\"avatars\">\n";
    for (const AvatarReading* avatar : avatars)
        html += "<li data-avatar=\"" + escapeHtml(avatar->id) + "\"><span class=\"time\">" +
                formatClock(avatar->wallMs, true) + "</span> " + escapeHtml(avatar->id) + " " +
                escapeHtml(avatarTakesText(*avatar)) + "</li>\n";
    html += "</ul>\n";
}

// The number ends up in the section's id and is also handed to the drawing, so it must differ
// between the sessions of one page.
void appendSession(std::string& html, const SessionReport& report, int number)
{
    const RecordSession& session = *report.session;
    // The first three characters of the offset text are dropped and the rest is put directly after
    // the clock time; substr throws if the text is shorter than that. A session without an end
    // line gets "abrupt" in data-end, even if it may still be running; the visible heading is what
    // tells the two apart.
    html += "<section class=\"session\" id=\"session-" + std::to_string(number) +
            "\" data-start-time=\"" + formatDate(session.start.wallMs) + "T" +
            formatClock(session.start.wallMs, true) +
            formatUtcOffset(session.start.utcOffsetMinutes).substr(3) + "\" data-length-ms=\"" +
            std::to_string(report.summary.lengthMs) + "\" data-end=\"" +
            (session.ended ? escapeHtml(shownText(session.endHow)) : std::string("abrupt")) +
            "\">\n";
    html += "<h2>Session " + escapeHtml(sessionTitle(session)) + ", " +
            formatDuration(report.summary.lengthMs) + ", ";
    // Only a line cut off is a fault; a session without an end line may simply still run.
    html += !session.cutOff || session.ended
                ? escapeHtml(sessionEnding(session))
                : "<span class=\"abrupt\">" + escapeHtml(sessionEnding(session)) + "</span>";
    // A version or interval that could not be read is put into words, so neither an empty text nor
    // the -1 of kUnknownInterval shows on the page.
    html += "</h2>\n<p class=\"note\">From " + escapeHtml(session.file) + " line " +
            std::to_string(session.startLine) + "; trackwatch " +
            (session.version.empty() ? std::string("of a version not recorded")
                                     : escapeHtml(shownText(session.version))) +
            (session.intervalMs == kUnknownInterval
                 ? std::string(", polling at an interval not recorded")
                 : ", polling every " + std::to_string(session.intervalMs) + " ms") +
            ". Times are the clock of the machine that recorded it (" +
            formatUtcOffset(session.start.utcOffsetMinutes) + ").</p>\n";
    // Placed before the check for devices, so a session that recorded none still tells what it
    // started without.
    html += missingNotesHtml(session);
    // With no device to show, the drawing, its key, the table and the shared losses are skipped.
    // Avatars and suggestions do not depend on the table and still follow, and the section is
    // closed here because of the early return.
    if (report.deviceOrder.empty()) {
        html += "<p>No device lines in this session.</p>\n";
        appendAvatars(html, report);
        appendWhatToTry(html, report);
        html += "</section>\n";
        return;
    }
    html += timelineSvg(session, report.summary, report.deviceOrder, number);
    html += legend(report);
    appendDeviceTable(html, report);
    if (report.devicesNotShown > 0)
        html += "<p class=\"note\" data-devices-not-shown=\"" +
                std::to_string(report.devicesNotShown) + "\">" +
                escapeHtml(devicesNotShownNote(report)) + ".</p>\n";
    // Has to come after the table: its text for an empty list speaks of "the losses above".
    appendLostTogether(html, report);
    appendAvatars(html, report);
    appendWhatToTry(html, report);
    html += "</section>\n";
}

} // namespace

std::string reportPage(const std::vector<RecordFile>& files,
                       const std::vector<SessionReport>& sessions)
{
    // The names are joined unescaped and escaped where they are used, once in the title and once
    // in the summary line. Torn lines are added up apart from skipped ones, since skippedCount
    // does not include them.
    std::string names;
    std::size_t skipped = 0;
    std::size_t torn = 0;
    for (const RecordFile& file : files) {
        names += (names.empty() ? "" : ", ") + file.name;
        skipped += file.skippedCount;
        torn += file.tornLines.size();
    }

    std::string html;
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>trackwatch report: ";
    // The stylesheet goes in as it is, because escaping would change characters that CSS needs,
    // such as its quotes.
    html += escapeHtml(names) + "</title>\n<style>" + kStyle +
            "</style>\n</head>\n<body>\n<h1>trackwatch report</h1>\n";
    // The sessions are not sorted here: the caller has to hand them over newest first for this
    // sentence to be true.
    html += "<p class=\"note\">" + escapeHtml(names) + ": " + std::to_string(sessions.size()) +
            (sessions.size() == 1 ? " session." : " sessions, newest first.");
    if (skipped > 0)
        html += " " + std::to_string(skipped) + (skipped == 1 ? " line" : " lines") +
                " of the record could not be read and were left out.";
    if (torn > 0)
        html += " " + std::string(torn == 1 ? "One line was" : "Some lines were") +
                " cut off where the program ended while writing.";
    html += "</p>\n";
    // Numbers start at 1 and follow the order on the page, so the first section is "session-1"
    // whichever file it came from.
    int number = 0;
    for (const SessionReport& report : sessions)
        appendSession(html, report, ++number);
    html += "</body>\n</html>\n";
    return html;
}
