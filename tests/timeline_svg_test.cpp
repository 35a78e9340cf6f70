#include "report/clock_text.h"
#include "report/timeline_svg.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace report_fixture;

TEST(TimelineSvg, TheSpansOfTheNineSecondSession)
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


TEST(TimelineSvg, TheDrawingFollowsThePictureWidthNotTheRecordLength)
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


TEST(TimelineSvg, TimeAxis)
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

    // Longer still, whole days, as many as keep the lines below twice nine, however long: a
    // million days is a t_ms gone wrong, and its axis costs no more than a month's.
    for (const std::int64_t days : {11LL, 17LL, 1000LL, 1000000LL, 100000000LL}) {
        const TimeTicks ticks = chooseTicks(start.wallMs, days * 86400000, 9);
        EXPECT_EQ(ticks.stepMs % 86400000, 0) << days;
        EXPECT_GE(ticks.wallMs.size(), 8u) << days;
        EXPECT_LT(ticks.wallMs.size(), 2 * 9u) << days;
    }

    // On the page, labels in the record's own clock, whatever the machine's zone.
    const Page page = pageOf(startLine("2026-12-22T23:59:58.000-09:30") +
                             deviceLine(0, kHand, "tracking") + endLine(4000));
    EXPECT_NE(page.html.find(">23:59:59</text>"), std::string::npos);
    EXPECT_NE(page.html.find(">00:00:01</text>"), std::string::npos);
}


TEST(TimelineSvg, DegradedStretchesAndWhyEachLossHappened)
{
    const Page page = pageOf(startLine() + deviceLine(0, kHand, "tracking", "Running_OK") +
                             deviceLine(1000, kHand, "tracking", "Running_OutOfRange") +
                             deviceLine(2000, kHand, "lost", "Running_OutOfRange") +
                             deviceLine(3000, kHand, "tracking", "Running_OK") +
                             deviceLine(5000, kHand, "lost", 7) + batteryLine(6000, kHand, 0.25) +
                             endLine(9000));
    const auto degraded = elements(page.html, "rect", "degraded");
    ASSERT_EQ(degraded.size(), 1u);
    const auto lost = elements(page.html, "rect", "lost");
    ASSERT_EQ(lost.size(), 2u);
    // The same attributes as a loss's.
    for (const auto& attribute : lost[0]) {
        if (attribute.first != "class") {
            EXPECT_EQ(degraded[0].count(attribute.first), 1u) << attribute.first;
        }
    }
    EXPECT_EQ(number(degraded[0], "data-start-ms"), 1000);
    EXPECT_EQ(number(degraded[0], "data-end-ms"), 2000);
    EXPECT_EQ(number(degraded[0], "y"), 31);
    EXPECT_NE(page.html.find("LeftHand #1 tracking, not well, 19:04:06.123 to 19:04:07.123 "
                             "(1.0 s), out of range</title>"),
              std::string::npos);
    EXPECT_NE(page.html.find("LeftHand #1 lost 19:04:07.123 to 19:04:08.123 (1.0 s), out of "
                             "range</title>"),
              std::string::npos);
    EXPECT_NE(page.html.find("(4.0 s), result 7</title>"), std::string::npos);

    // The battery: from its line on to the end, a quarter up from the bar's foot.
    const auto battery = elements(page.html, "polyline", "battery");
    ASSERT_EQ(battery.size(), 1u);
    EXPECT_EQ(battery[0].at("data-device"), "1");
    EXPECT_EQ(battery[0].at("points"), "920,42.8 1180,42.8");
}

} // namespace
