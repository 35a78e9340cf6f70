// Any bytes as a session record: the report reads what it can and draws it, whatever the rest.

#include "report/record_reader.h"
#include "report/report_page.h"
#include "report/report_text.h"
#include "report/session_summary.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Moves on by one character after each match, so overlapping matches count as well: "aa" is in
// "aaa" twice. The pieces searched for below cannot overlap themselves.
std::size_t count(const std::string& text, std::string_view piece)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<RecordFile> files;
    files.push_back(
        readRecordText("fuzz.jsonl", std::string_view(reinterpret_cast<const char*>(data), size)));
    const RecordFile& file = files[0];
    check(file.skipped.size() <= kListedSkippedLines);
    // skippedCount goes on counting once the list is full, so it can exceed the list's size. Torn
    // lines are counted apart from skipped ones, and together they cannot pass the lines with
    // content.
    check(file.skipped.size() <= file.skippedCount);
    check(file.skippedCount + file.tornLines.size() <= file.contentLines);

    const std::vector<SessionReport> sessions = reportSessions(files);
    check(sessions.size() == file.sessions.size());
    for (const SessionReport& report : sessions) {
        const RecordSession& session = *report.session;
        std::int64_t previous = 0;
        // Changes are in time order, equal times allowed, and each names its device by its
        // position in the session's devices.
        for (const StateChange& change : session.changes) {
            check(change.tMs >= previous && change.tMs <= session.lastMs);
            check(change.device < session.devices.size());
            previous = change.tMs;
        }
        for (const DeviceHistory& history : report.summary.devices) {
            check(history.losses == history.lost.size());
            // The total is recomputed from the spans: losses at 100 to 300 and 500 to 600 ms must
            // give a lostMs of 300, and the longest, 200, cannot exceed it.
            std::int64_t lostMs = 0;
            for (const Span& span : history.lost) {
                check(0 <= span.startMs && span.startMs <= span.endMs);
                check(span.endMs <= report.summary.lengthMs);
                lostMs += span.endMs - span.startMs;
            }
            check(lostMs == history.lostMs && history.longestLossMs <= lostMs);
            check(history.shareLost >= 0.0 && history.shareLost <= 1.0);
            // Each counted off has one entry in offLevels, but there may be more off spans than
            // counted offs.
            check(history.offs == history.offLevels.size() && history.offs <= history.off.size());
            std::int64_t offMs = 0;
            for (const Span& span : history.off)
                offMs += span.endMs - span.startMs;
            check(offMs == history.offMs);
            for (const Span& span : history.degraded)
                check(0 <= span.startMs && span.startMs <= span.endMs &&
                      span.endMs <= report.summary.lengthMs);
            // Levels are fractions from 0 to 1. A NaN fails these comparisons, so it cannot get
            // through.
            for (const BatteryPoint& point : history.battery)
                check(point.level >= 0.0f && point.level <= 1.0f &&
                      point.level >= history.lowestBattery);
        }
    }

    // Whatever the texts held, they come out as text, not markup.
    const std::string page = reportPage(files, sessions);
    // One section for each session: a record's text that came through unescaped could add a
    // section and upset the count.
    check(count(page, "<section class=\"session\"") == sessions.size());
    check(page.find("<script") == std::string::npos);
    check(count(page, "<svg") == count(page, "</svg>"));
    // The result is dropped; this only has to return without crashing.
    reportText(sessions);
    return 0;
}
