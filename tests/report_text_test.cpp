#include "report_fixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace report_fixture;

/// The console's lines, words apart.
std::vector<std::string> joinedLines(const std::string& text)
{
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
    ASSERT_GE(lines.size(), 7u) << page.text;
    EXPECT_EQ(lines[0],
              "Session 2026-12-22 19:04:05 UTC+01:00 (r.jsonl line 1): 9.0 s, ended by an "
              "interrupt (Ctrl+C)");
    EXPECT_EQ(lines[1], "device slot type serial losses time lost longest loss share lost");
    EXPECT_EQ(lines[2], "#1 LeftHand knuckles LHR-KL01 1 2.0 s 2.0 s 22.2 %");
    EXPECT_EQ(lines[3], "#3 LeftFoot vive_tracker_left_foot LHR-LF01 2 2.0 s 1.0 s 22.2 %");
    EXPECT_EQ(lines[4], "#4 RightFoot vive_tracker_right_foot LHR-RF01 3 4.9 s 2.9 s 54.4 %");
    EXPECT_EQ(lines[5], "Lost together (2 or more devices within 1 s): 1 time");
    EXPECT_EQ(lines[6], "19:04:07.123 LeftFoot #3, RightFoot #4 within 600 ms");
}

TEST(ReportText, ASessionWithoutEndLineEndedAbruptly)
{
    const std::string record = nineSeconds().substr(0, nineSeconds().rfind("{\"event\":\"end\""));
    EXPECT_NE(pageOf(record).text.find("8.0 s, ended abruptly (no end line)"), std::string::npos);
}

TEST(ReportText, TheTitleOnTheRecordsOwnClock)
{
    const Page page = pageOf(startLine("2026-12-22T23:59:58.000-09:30") +
                             deviceLine(0, kHand, "tracking") + endLine(4000));
    EXPECT_NE(page.text.find("Session 2026-12-22 23:59:58 UTC-09:30"), std::string::npos);
}

} // namespace
