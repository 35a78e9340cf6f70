/*
 * Checks the console's text, and in several tests that the HTML page says the same. Records go
 * through pageOf, which renders both forms from one summary, so the two can be compared for the
 * same input. Table rows are compared after joinedLines has reduced the column padding to single
 * spaces, while titles and the lost-together list are also searched in the raw text. Besides the
 * table, the tests cover how a session ended, each device's state at the end, the column headings
 * and the times shown.
 */
#include "report_fixture.h"
#include "report/text_escape.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace report_fixture;

/// The console's lines, words apart.
std::vector<std::string> joinedLines(const std::string& text)
{
    // Column widths follow from the contents, so comparing words with single spaces keeps the
    // tests free of padding. An empty line stays in the result as an empty string, so the indices
    // match the console's own lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string joined;
        for (std::string word; words >> word;)
            joined += (joined.empty() ? "" : " ") + word;
        lines.push_back(joined);
    }
    return lines;
}

TEST(ReportText, TheTableOfTheNineSecondSession)
{
    const Page page = pageOf(nineSeconds());
    const std::vector<std::string> lines = joinedLines(page.text);
    // The checks below index up to lines[6], so a shorter text has to stop the test here, with the
    // text printed.
    ASSERT_GE(lines.size(), 7u) << page.text;
    EXPECT_EQ(lines[0],
              "Session 2026-12-22 19:04:05 UTC+01:00 (r.jsonl line 1): 9.0 s, ended by an "
              "interrupt");
    EXPECT_EQ(lines[1], "device slot type serial losses time lost longest loss share lost switched "
                        "off time off at the end");
    // Lost from 7000 to 9000 is 2000 of 9000 ms, or 22.2 %. The last words appear because no later
    // line closes the loss.
    EXPECT_EQ(lines[2], "#1 LeftHand knuckles LHR-KL01 1 2.0 s 2.0 s 22.2 % 0 0 ms lost at the end");
    // Off from 4000 to 5000 counts as one switch-off of 1.0 s and adds nothing to the time lost.
    // Tracked again from 6000, the foot has nothing to say at the end.
    EXPECT_EQ(lines[3], "#3 LeftFoot vive_tracker_left_foot LHR-LF01 2 2.0 s 1.0 s 22.2 % 1 1.0 s");
    // 4899 of 9000 ms is 54.4 %, and the times are rounded to tenths of a second: 4.9 s lost, 2.9
    // s for the longest.
    EXPECT_EQ(lines[4], "#4 RightFoot vive_tracker_right_foot LHR-RF01 3 4.9 s 2.9 s 54.4 % 0 0 ms lost at the end");
    EXPECT_EQ(lines[5], "Lost together (2 or more devices within 1 s): 1 time");
    EXPECT_EQ(lines[6], "19:04:07.123 LeftFoot #3, RightFoot #4 within 600 ms");
}

TEST(ReportText, ASessionWithoutEndLineMayStillRunUnlessItsLastLineWasCutOff)
{
    const std::string record = nineSeconds().substr(0, nineSeconds().rfind("{\"event\":\"end\""));
    // The length comes from the last complete line, at 8001, and is shown as 8.0 s.
    EXPECT_NE(pageOf(record).text.find("8.0 s, no end line (still running, or trackwatch was "
                                       "stopped without one)"),
              std::string::npos);
    // The added piece has no closing brace and no newline, which is what marks the record as cut
    // off. The length stays 8.0 s because the 9000 in the piece is not used.
    EXPECT_NE(pageOf(record + "{\"event\":\"device\",\"t_ms\":9000,\"ti").text.find(
                  "8.0 s, ended abruptly (no end line)"),
              std::string::npos);
}

TEST(ReportText, TheTitleOnTheRecordsOwnClock)
{
    // A negative offset with a half hour, close to midnight, would show a wrong date or sign if
    // the title were converted to UTC or to this machine's zone.
    const Page page = pageOf(startLine("2026-12-22T23:59:58.000-09:30") +
                             deviceLine(0, kHand, "tracking") + endLine(4000));
    EXPECT_NE(page.text.find("Session 2026-12-22 23:59:58 UTC-09:30"), std::string::npos);
}

TEST(ReportText, HowASessionEnded)
{
    const std::string lines = startLine() + deviceLine(0, kHand, "tracking");
    // The signal number, where there is one, picks the words; without it they come from "how"
    // alone. A "how" with no words of its own is shown as it stands, in parentheses.
    const struct {
        std::string end;
        const char* ending;
    } rows[] = {
        {endLine(10, "interrupt", 2), "ended by an interrupt (Ctrl+C)"},
        {endLine(10, "interrupt", 21), "ended by Ctrl+Break"},
        {endLine(10, "interrupt", 15), "ended by SIGTERM"},
        {endLine(10, "hang-up", 1), "ended by a hang-up"},
        {endLine(10, "interrupt", 3), "ended by signal 3"},
        // A record from before "signal": an interrupt, but which one it does not say.
        {endLine(10, "interrupt"), "ended by an interrupt"},
        {endLine(10, "hang-up"), "ended by a hang-up"},
        {endLine(10, "closed"), "ended when it was asked to close"},
        {endLine(10, "console-closed"), "ended when its console closed"},
        {endLine(10, "session-end"), "ended when Windows logged off or shut down"},
        {endLine(10, "runtime-quit"), "ended when the OpenVR runtime quit"},
        {endLine(10, "power<cut>"), "ended (power<cut>)"},
        {"", "no end line (still running, or trackwatch was stopped without one)"},
        {"{\"event\":\"end\",\"t_ms\":1", "ended abruptly (no end line)"}, // cut off
    };
    for (const auto& row : rows) {
        const Page page = pageOf(lines + row.end);
        // Even the cut-off last line is not counted as skipped; it shows in the ending instead.
        EXPECT_EQ(page.files[0].skippedCount, 0u) << row.end;
        const std::string first = page.text.substr(0, page.text.find('\n'));
        // The first ", " in the title follows the session's length, so the rest of that line is
        // the ending and is compared whole.
        EXPECT_EQ(first.substr(first.find(", ") + 2), row.ending) << row.end;
        // The page says it in the same words.
        EXPECT_NE(page.html.find(escapeHtml(row.ending)), std::string::npos) << row.end;
    }
}

TEST(ReportText, WhereEachDeviceWasAtTheEnd)
{
    const Device knee{7, "LeftKnee", "vive_tracker_left_knee", "LHR-K"};
    // Same index and slot as the left foot but another serial, which makes it a different device
    // with a row of its own.
    const Device replaced{3, "LeftFoot", "vive_tracker_left_foot", "LHR-NEW"};
    const Page page = pageOf(startLine() + deviceLine(0, kHand, "lost") +
                             deviceLine(0, kLeftFoot, "tracking") + deviceLine(0, knee, "tracking") +
                             deviceLine(500, kHand, "tracking") + deviceLine(600, knee, "off") +
                             deviceLine(700, replaced, "lost") + endLine(1000));
    // Rows go by index and not by first appearance: the replacement at index 3 comes before the
    // knee at 7, though the knee's first line is 700 ms earlier.
    const std::vector<std::string> lines = joinedLines(page.text);
    ASSERT_GE(lines.size(), 6u) << page.text;
    EXPECT_EQ(lines[2], "#1 LeftHand knuckles LHR-KL01 1 500 ms 500 ms 50.0 % 0 0 ms");
    // Its last own state was tracking, but the replacement at 700 ended it. It is therefore off at
    // the end, while no switch-off and no off time are counted.
    EXPECT_EQ(lines[3], "#3 LeftFoot vive_tracker_left_foot LHR-LF01 0 0 ms 0 ms 0.0 % 0 0 ms off at the end");
    // Lost from 700 to 1000 is 300 ms, and the share is taken of the whole session's 1000 ms, not
    // of the time since the device appeared.
    EXPECT_EQ(lines[4], "#3 LeftFoot vive_tracker_left_foot LHR-NEW 1 300 ms 300 ms 30.0 % 0 0 ms lost at the end");
    // Off from 600 to the end line is one switch-off of 400 ms.
    EXPECT_EQ(lines[5], "#7 LeftKnee vive_tracker_left_knee LHR-K 0 0 ms 0 ms 0.0 % 1 400 ms off at the end");
    // The page's table says the same.
    EXPECT_NE(page.html.find(">lost at the end</td></tr>"), std::string::npos);
    EXPECT_NE(page.html.find(">off at the end</td></tr>"), std::string::npos);
}

TEST(ReportText, ThePageAndTheConsoleShowTheSameColumnsEachWithAHeading)
{
    // The two records lie at the ends of what a record can hold, so a column shown only when there
    // is data for it would have to come and go in both outputs alike.
    const std::string lines[] = {
        // no battery lines, no results
        startLine() + deviceLine(0, kHand, "lost") + endLine(1000),
        // every kind of line: results, batteries, a switch-off
        startLine() + deviceLine(0, kHand, "tracking", "Running_OK") +
            batteryLine(0, kHand, 0.5) + deviceLine(500, kHand, "lost", "Running_OutOfRange") +
            deviceLine(700, kHand, "off") + endLine(1000),
    };
    for (const std::string& record : lines) {
        const Page page = pageOf(record);
        std::vector<std::string> onThePage;
        for (std::size_t at = page.html.find("<th"); at != std::string::npos;
             at = page.html.find("<th", at + 1)) {
            const std::size_t text = page.html.find('>', at) + 1;
            onThePage.push_back(page.html.substr(text, page.html.find("</th>", at) - text));
        }
        std::string joined;
        // Joined in the page's order with single spaces, the headings form the same string that
        // joinedLines makes of the console's heading line.
        for (const std::string& heading : onThePage) {
            EXPECT_FALSE(heading.empty()) << record;
            joined += (joined.empty() ? "" : " ") + heading;
        }
        EXPECT_EQ(joinedLines(page.text).at(1), joined) << record;
        EXPECT_EQ(onThePage.back(), "at the end");
    }
}

TEST(ReportText, LostTogetherAtTheLinesOwnTimes)
{
    // The writer stamps each line with the console's clock reading, which may be a
    // millisecond past the start + t_ms; the list shows the line's own.
    auto at = [](std::int64_t tMs, const Device& device, const char* state, const char* time) {
        std::string line = deviceLine(tMs, device, state);
        // This is the text deviceLine has just written, so it is found in the line. If the two
        // ever differed, replace would throw at the position npos.
        const std::string written = "\"time\":\"" + timeAfter(tMs) + "\"";
        return line.replace(line.find(written), written.size(), std::string("\"time\":\"") + time + "\"");
    };
    // By t_ms the losses start at 19:04:07.123, one millisecond before the time on their lines.
    // They last to the end line at 3000, or 19:04:08.123, and the tooltip's 1.0 s is 3000 less
    // 2000.
    const Page page = pageOf(startLine() + deviceLine(0, kHand, "tracking") +
                             deviceLine(0, kLeftFoot, "tracking") +
                             at(2000, kHand, "lost", "2026-12-22T19:04:07.124+01:00") +
                             at(2000, kLeftFoot, "lost", "2026-12-22T19:04:07.124+01:00") +
                             endLine(3000));
    // Searched in the raw text, so the two spaces after the time count.
    EXPECT_NE(page.text.find("19:04:07.124  LeftHand #1, LeftFoot #3 at the same moment\n"),
              std::string::npos)
        << page.text;
    EXPECT_NE(page.html.find("<span class=\"time\">19:04:07.124</span> LeftHand #1, LeftFoot #3 "
                             "at the same moment"),
              std::string::npos);
    // The tooltips too; the bars stay where t_ms puts them.
    EXPECT_NE(page.html.find("LeftHand #1 lost 19:04:07.124 to 19:04:08.123 (1.0 s)"),
              std::string::npos);
    EXPECT_NE(page.html.find("Lost together at 19:04:07.124"), std::string::npos);
}

} // namespace
