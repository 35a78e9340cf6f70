#include "report/clock_text.h"
#include "report/record.h"
#include "report/report_page.h"
#include "report/report_text.h"
#include "report/session_summary.h"
#include "report/timeline_svg.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace report_fixture;

using Attributes = std::map<std::string, std::string>;

/// Every element `<name ...>` of the page with its attributes, read back as any tool would.
std::vector<Attributes> elements(const std::string& html, const std::string& name,
                                 const std::string& cssClass = "")
{
    static const std::regex kAttribute(R"re(([a-z-]+)="([^"]*)")re");
    std::vector<Attributes> found;
    const std::string opening = "<" + name + " ";
    for (std::size_t at = html.find(opening); at != std::string::npos;
         at = html.find(opening, at + 1)) {
        const std::string tag = html.substr(at, html.find('>', at) - at);
        Attributes attributes;
        for (std::sregex_iterator it(tag.begin(), tag.end(), kAttribute), end; it != end; ++it)
            attributes[(*it)[1]] = (*it)[2];
        if (cssClass.empty() || attributes["class"] == cssClass)
            found.push_back(attributes);
    }
    return found;
}

struct Page {
    std::vector<RecordFile> files;
    std::vector<SessionReport> sessions;
    std::string html;
    std::string text;
};

Page pageOf(const std::string& record)
{
    Page page;
    page.files.push_back(readRecordText("r.jsonl", record));
    page.sessions = reportSessions(page.files);
    page.html = reportPage(page.files, page.sessions);
    page.text = reportText(page.sessions);
    return page;
}

std::int64_t number(const Attributes& attributes, const char* name)
{
    return std::stoll(attributes.at(name));
}

double decimal(const Attributes& attributes, const char* name)
{
    return std::stod(attributes.at(name));
}

TEST(ReportPage, TheSpansOfTheNineSecondSession)
{
    const Page page = pageOf(nineSeconds());
    const double pixelsPerMs = 780.0 / 9000.0;
    // Rows by index: #1 on top, then #3, then #4.
    const std::map<int, int> rowY = {{1, 31}, {3, 53}, {4, 75}};

    const struct {
        const char* cssClass;
        std::vector<std::vector<std::int64_t>> spans; // device, start, end
    } rows[] = {
        {"lost",
         {{1, 7000, 9000},
          {3, 2000, 3000},
          {3, 5000, 6000},
          {4, 0, 1000},
          {4, 2600, 5500},
          {4, 8001, 9000}}},
        {"off", {{3, 4000, 5000}}},
        {"unseen", {}},
    };
    for (const auto& row : rows) {
        std::vector<std::vector<std::int64_t>> found;
        for (const Attributes& rect : elements(page.html, "rect", row.cssClass)) {
            const std::int64_t start = number(rect, "data-start-ms");
            const std::int64_t end = number(rect, "data-end-ms");
            const int device = static_cast<int>(number(rect, "data-device"));
            found.push_back({device, start, end});
            EXPECT_EQ(number(rect, "data-spans"), 1) << row.cssClass << " " << start;
            EXPECT_EQ(number(rect, "data-total-ms"), end - start) << row.cssClass << " " << start;
            EXPECT_NEAR(decimal(rect, "x"), 400 + static_cast<double>(start) * pixelsPerMs, 0.06)
                << start;
            EXPECT_NEAR(decimal(rect, "width"), static_cast<double>(end - start) * pixelsPerMs,
                        0.11)
                << start;
            EXPECT_EQ(number(rect, "y"), rowY.at(device)) << start;
            EXPECT_EQ(number(rect, "height"), 16);
        }
        EXPECT_EQ(found, row.spans) << row.cssClass;
    }

    // Each row is labelled with its device's texts.
    const auto groups = elements(page.html, "g", "device");
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[2].at("data-device"), "4");
    EXPECT_EQ(groups[2].at("data-slot"), "RightFoot");
    EXPECT_EQ(groups[2].at("data-type"), "vive_tracker_right_foot");
    EXPECT_EQ(groups[2].at("data-serial"), "LHR-RF01");

    // One line where the feet were lost together, 2 s in.
    const auto together = elements(page.html, "line", "together");
    ASSERT_EQ(together.size(), 1u);
    EXPECT_EQ(number(together[0], "data-start-ms"), 2000);

    const auto sections = elements(page.html, "section", "session");
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].at("data-start-time"), "2026-12-22T19:04:05.123+01:00");
    EXPECT_EQ(sections[0].at("data-length-ms"), "9000");
    EXPECT_EQ(sections[0].at("data-end"), "interrupt");
}

TEST(ReportPage, TheTableOfTheNineSecondSession)
{
    const Page page = pageOf(nineSeconds());
    const auto rows = elements(page.html, "tr");
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        const char* device;
        const char* losses;
        const char* lostMs;
        const char* longestMs;
        const char* line; // the console's, words apart
    } expected[] = {
        {"1", "1", "2000", "2000", "#1 LeftHand knuckles LHR-KL01 1 2.0 s 2.0 s 22.2 %"},
        {"3", "2", "2000", "1000",
         "#3 LeftFoot vive_tracker_left_foot LHR-LF01 2 2.0 s 1.0 s 22.2 %"},
        {"4", "3", "4899", "2900",
         "#4 RightFoot vive_tracker_right_foot LHR-RF01 3 4.9 s 2.9 s 54.4 %"},
    };
    std::vector<std::string> lines;
    std::istringstream text(page.text);
    for (std::string line; std::getline(text, line);) {
        std::istringstream words(line);
        std::string joined;
        for (std::string word; words >> word;)
            joined += (joined.empty() ? "" : " ") + word;
        lines.push_back(joined);
    }
    ASSERT_GE(lines.size(), 7u) << page.text;
    EXPECT_EQ(lines[0],
              "Session 2026-12-22 19:04:05 UTC+01:00 (r.jsonl line 1): 9.0 s, ended by an "
              "interrupt (Ctrl+C)");
    EXPECT_EQ(lines[1], "device slot type serial losses time lost longest loss share lost");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].at("data-device"), expected[i].device);
        EXPECT_EQ(rows[i].at("data-losses"), expected[i].losses);
        EXPECT_EQ(rows[i].at("data-lost-ms"), expected[i].lostMs);
        EXPECT_EQ(rows[i].at("data-longest-ms"), expected[i].longestMs);
        EXPECT_EQ(lines[2 + i], expected[i].line);
    }
    EXPECT_EQ(lines[5], "Lost together (2 or more devices within 1 s): 1 time");
    EXPECT_EQ(lines[6], "19:04:07.123 LeftFoot #3, RightFoot #4 within 600 ms");
    EXPECT_NE(page.html.find("<span class=\"time\">19:04:07.123</span> LeftFoot #3, RightFoot "
                             "#4 within 600 ms"),
              std::string::npos);
}

TEST(ReportPage, ASessionWithoutEndLineEndedAbruptly)
{
    const std::string record = nineSeconds().substr(0, nineSeconds().rfind("{\"event\":\"end\""));
    const Page page = pageOf(record);
    const auto sections = elements(page.html, "section", "session");
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].at("data-end"), "abrupt");
    EXPECT_EQ(sections[0].at("data-length-ms"), "8001");
    EXPECT_NE(page.html.find("ended abruptly"), std::string::npos);
    EXPECT_NE(page.text.find("8.0 s, ended abruptly (no end line)"), std::string::npos);
    // The right foot's last loss is still open at the last line, 8001.
    const auto lost = elements(page.html, "rect", "lost");
    ASSERT_FALSE(lost.empty());
    EXPECT_EQ(lost.back().at("data-start-ms"), "8001");
    EXPECT_EQ(lost.back().at("data-end-ms"), "8001");
    EXPECT_EQ(lost.back().at("width"), "1");
}

TEST(ReportPage, TheDrawingFollowsThePictureWidthNotTheRecordLength)
{
    constexpr std::int64_t kEightHours = 8 * 3600 * 1000;
    const double msPerPixel = static_cast<double>(kEightHours) / 780.0; // about 37 s
    const Device spaced{6, "Chest", "vive_tracker_chest", "LHR-C"};
    std::string record = startLine();
    for (const Device* device : {&kHand, &kLeftFoot, &kRightFoot, &spaced})
        record += deviceLine(0, *device, "tracking");
    std::int64_t handLostMs = 0;
    std::size_t handLosses = 0;
    for (std::int64_t t = 1000; t + 1000 < kEightHours; t += 1000) {
        // The hand flickers: 300 ms lost every second, all day.
        record += deviceLine(t, kHand, "lost") + deviceLine(t + 300, kHand, "tracking");
        handLostMs += 300;
        ++handLosses;
        // The chest is lost for 400 ms every 2 min: gaps of more than three pixels.
        if (t % 120000 == 0)
            record += deviceLine(t + 500, spaced, "lost") + deviceLine(t + 900, spaced, "tracking");
        // The left foot is off once for 10 ms, far narrower than a pixel.
        if (t == kEightHours / 2)
            record +=
                deviceLine(t + 950, kLeftFoot, "off") + deviceLine(t + 960, kLeftFoot, "tracking");
    }
    record += endLine(kEightHours);
    const Page page = pageOf(record);
    ASSERT_EQ(page.files[0].skippedCount, 0u);

    std::map<std::string, std::vector<Attributes>> byDevice;
    for (const char* cssClass : {"lost", "off"})
        for (const Attributes& rect : elements(page.html, "rect", cssClass))
            byDevice[rect.at("data-device") + cssClass].push_back(rect);

    // The flicker is one bar, paler where less of it was lost; its counts are all there.
    const auto& hand = byDevice["1lost"];
    std::int64_t spans = 0;
    std::int64_t total = 0;
    for (const Attributes& rect : hand) {
        spans += number(rect, "data-spans");
        total += number(rect, "data-total-ms");
    }
    EXPECT_LE(hand.size(), 2u);
    EXPECT_EQ(spans, static_cast<std::int64_t>(handLosses));
    EXPECT_EQ(total, handLostMs);
    EXPECT_NEAR(decimal(hand[0], "fill-opacity"), 0.35, 0.01);

    // Stretches with a few pixels between them stay apart.
    EXPECT_EQ(byDevice["6lost"].size(), static_cast<std::size_t>(kEightHours / 120000 - 1));
    for (const Attributes& rect : byDevice["6lost"])
        EXPECT_EQ(number(rect, "data-spans"), 1);

    // A stretch narrower than a pixel alone still shows, a pixel wide.
    ASSERT_EQ(byDevice["3off"].size(), 1u);
    EXPECT_EQ(byDevice["3off"][0].at("width"), "1");
    EXPECT_EQ(number(byDevice["3off"][0], "data-end-ms") -
                  number(byDevice["3off"][0], "data-start-ms"),
              10);
    EXPECT_LT(10.0, msPerPixel);

    // 57,600 lines of flicker make a page of a few kilobytes more than a quiet session's.
    EXPECT_GT(record.size(), 5'000'000u);
    EXPECT_LT(page.html.size(), 200'000u);
}

TEST(ReportPage, NothingFromOutsideAndNoMarkupFromTheRecord)
{
    const Device odd{2, "RightHand", "knuckles<b>", "<script>alert(\"x\")</script>&'"};
    const Page page = pageOf(startLine() + deviceLine(0, odd, "lost") + endLine(1000));
    const std::string& html = page.html;
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;&#39;"),
              std::string::npos);
    EXPECT_NE(html.find("knuckles&lt;b&gt;"), std::string::npos);
    // No script, link, import, font, image or address of anything outside the page: the only
    // "http" is the SVG namespace's name, and every url() points into the page.
    for (const char* outside :
         {"<link", "<img", "<iframe", "@import", "@font-face", "src=", "href=", "javascript:"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    std::size_t http = 0;
    for (std::size_t at = html.find("http"); at != std::string::npos;
         at = html.find("http", at + 1)) {
        EXPECT_EQ(html.compare(at, 26, "http://www.w3.org/2000/svg"), 0) << html.substr(at, 40);
        ++http;
    }
    EXPECT_EQ(http, 1u);
    for (std::size_t at = html.find("url("); at != std::string::npos;
         at = html.find("url(", at + 1))
        EXPECT_EQ(html.compare(at, 5, "url(#"), 0) << html.substr(at, 40);
    // Control characters would make the SVG unreadable to an XML parser.
    const Device control{2, "RightHand", "knuckles",
                         "LHR\x01"
                         "1"};
    EXPECT_NE(pageOf(startLine() + deviceLine(0, control, "lost")).html.find("LHR?1"),
              std::string::npos);
}

TEST(ReportPage, TimeAxis)
{
    const struct {
        std::int64_t lengthMs;
        std::int64_t stepMs;
        const char* firstTick;
        std::size_t ticks;
    } rows[] = {
        // from 19:04:05.123, at most nine lines
        {0, 1000, "", 0},
        {8000, 1000, "19:04:06", 8},
        {20000, 5000, "19:04:10", 4},
        {9 * 60000, 60000, "19:05", 9},
        {24 * 60000, 300000, "19:05", 5},
        {8 * 3600000, 3600000, "20:00", 8},
        {30 * 3600000LL, 21600000, "00:00", 5},
        {10 * 86400000LL, 86400000, "00:00", 10},
    };
    const RecordTime start = *parseRecordTime("2026-12-22T19:04:05.123+01:00");
    for (const auto& row : rows) {
        const TimeTicks ticks = chooseTicks(start.wallMs, row.lengthMs, 9);
        EXPECT_EQ(ticks.stepMs, row.stepMs) << row.lengthMs;
        ASSERT_EQ(ticks.wallMs.size(), row.ticks) << row.lengthMs;
        if (ticks.wallMs.empty())
            continue;
        const std::string first = row.stepMs < 60000 ? formatClock(ticks.wallMs[0], false)
                                                     : formatClockMinutes(ticks.wallMs[0]);
        EXPECT_EQ(first, row.firstTick) << row.lengthMs;
        for (const std::int64_t wall : ticks.wallMs)
            EXPECT_EQ(wall % row.stepMs, 0) << row.lengthMs;
    }

    // On the page, labels in the record's own clock, whatever the machine's zone.
    const Page page = pageOf(startLine("2026-12-22T23:59:58.000-09:30") +
                             deviceLine(0, kHand, "tracking") + endLine(4000));
    EXPECT_NE(page.html.find(">23:59:59</text>"), std::string::npos);
    EXPECT_NE(page.html.find(">00:00:01</text>"), std::string::npos);
    EXPECT_NE(page.text.find("Session 2026-12-22 23:59:58 UTC-09:30"), std::string::npos);
}

} // namespace
