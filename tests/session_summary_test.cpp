/*
 * Checks the figures worked out from a session record: stretches lost, off, degraded or unseen,
 * losses that start together, battery levels, the order of sessions and the cap on shown devices.
 * Records are composed as text with the fixture's line builders, read by readRecordText and summed
 * up by summarizeSession, or by reportSessions where several sessions or the cap matter. Lines
 * have to be added in time order, and a device's position in the summary follows its first line in
 * the record, which the tests rely on when they index devices.
 */
#include "report/record_reader.h"
#include "report/session_summary.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace report_fixture;

using Pairs = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Reduces spans to start and end, leaving out the tracking result they also carry, so that whole
// lists can be compared with literals.
Pairs pairs(const std::vector<Span>& spans)
{
    Pairs out;
    for (const Span& span : spans)
        out.emplace_back(span.startMs, span.endMs);
    return out;
}

// For records with exactly one session and no unreadable line. A skipped line would otherwise pass
// unnoticed and merely shift the numbers, and at(0) throws if no session was read.
SessionSummary summaryOf(const std::string& text)
{
    const RecordFile file = readRecordText("r.jsonl", text);
    EXPECT_EQ(file.skippedCount, 0u);
    EXPECT_EQ(file.sessions.size(), 1u);
    return summarizeSession(file.sessions.at(0));
}

TEST(SessionSummary, TheNumbersOfTheNineSecondSession)
{
    const SessionSummary summary = summaryOf(nineSeconds());
    EXPECT_EQ(summary.lengthMs, 9000);
    ASSERT_EQ(summary.devices.size(), 3u);

    // Rows stand in the order of the devices' first lines. For the right foot the losses last
    // 1000, 2900 and 999 ms, which gives 4899 in all and 2900 as the longest.
    const struct {
        const char* name;
        Pairs lost, off;
        std::size_t losses;
        std::int64_t lostMs, longestMs;
    } rows[] = {
        {"hand: an open loss counts to the end line", {{7000, 9000}}, {}, 1, 2000, 2000},
        {"left foot: off is not lost, and lost after off is a new loss",
         {{2000, 3000}, {5000, 6000}},
         {{4000, 5000}},
         2,
         2000,
         1000},
        {"right foot: lost from its first line",
         {{0, 1000}, {2600, 5500}, {8001, 9000}},
         {},
         3,
         4899,
         2900},
    };
    for (std::size_t d = 0; d < 3; ++d) {
        const DeviceHistory& history = summary.devices[d];
        EXPECT_EQ(pairs(history.lost), rows[d].lost) << rows[d].name;
        EXPECT_EQ(pairs(history.off), rows[d].off) << rows[d].name;
        EXPECT_EQ(history.losses, rows[d].losses) << rows[d].name;
        EXPECT_EQ(history.lostMs, rows[d].lostMs) << rows[d].name;
        EXPECT_EQ(history.longestLossMs, rows[d].longestMs) << rows[d].name;
        // The share is taken of the whole session, with time spent off not subtracted: the left
        // foot has 2000 / 9000 although it was off for 1000 ms.
        EXPECT_DOUBLE_EQ(history.shareLost, static_cast<double>(rows[d].lostMs) / 9000.0)
            << rows[d].name;
        // All three have a line at 0, so there is no time before they appeared.
        EXPECT_TRUE(history.unseen.empty()) << rows[d].name;
    }

    ASSERT_EQ(summary.lostTogether.size(), 1u);
    // The device here is a position in the summary's list, not the index in the record: 1 is the
    // left foot, whose index is 3.
    const auto& starts = summary.lostTogether[0].starts;
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].device, 1u);
    EXPECT_EQ(starts[0].tMs, 2000);
    EXPECT_EQ(starts[1].device, 2u);
    EXPECT_EQ(starts[1].tMs, 2600);
}

TEST(SessionSummary, WithoutAnEndLineTheSessionEndsAtItsLastLine)
{
    const SessionSummary summary =
        summaryOf(startLine() + deviceLine(100, kHand, "tracking") +
                  deviceLine(1100, kLeftFoot, "lost") + deviceLine(4100, kHand, "off"));
    EXPECT_EQ(summary.lengthMs, 4100);
    // The foot's loss is still open at the last line; the hand goes off at that line, which
    // leaves a stretch of no length, drawn a pixel wide.
    EXPECT_EQ(pairs(summary.devices[1].lost), (Pairs{{1100, 4100}}));
    EXPECT_DOUBLE_EQ(summary.devices[1].shareLost, 3000 / 4100.0);
    EXPECT_EQ(pairs(summary.devices[0].off), (Pairs{{4100, 4100}}));
    // Before their first lines the devices are not there.
    EXPECT_EQ(pairs(summary.devices[0].unseen), (Pairs{{0, 100}}));
    EXPECT_EQ(pairs(summary.devices[1].unseen), (Pairs{{0, 1100}}));
}

TEST(SessionSummary, RepeatedAndReplacedStates)
{
    // Same index, slot and type as the left foot; the serial alone makes it another device.
    const Device replacement{3, "LeftFoot", "vive_tracker_left_foot", "LHR-NEW"};
    const SessionSummary summary = summaryOf(
        startLine() + deviceLine(0, kLeftFoot, "lost") + deviceLine(500, kLeftFoot, "lost") +
        deviceLine(1000, kLeftFoot, "tracking") + deviceLine(2000, kLeftFoot, "lost") +
        deviceLine(3000, replacement, "tracking") + endLine(4000));
    ASSERT_EQ(summary.devices.size(), 2u);
    // A second "lost" line continues the loss; another device at the index ends the first's.
    EXPECT_EQ(pairs(summary.devices[0].lost), (Pairs{{0, 1000}, {2000, 3000}}));
    EXPECT_EQ(summary.devices[0].losses, 2u);
    // Once replaced at 3000 the old device counts as unseen up to the end at 4000, and its open
    // loss does not run on into that time.
    EXPECT_EQ(pairs(summary.devices[0].unseen), (Pairs{{3000, 4000}}));
    EXPECT_EQ(pairs(summary.devices[1].unseen), (Pairs{{0, 3000}}));
    EXPECT_EQ(summary.devices[1].losses, 0u);
}

TEST(SessionSummary, LostTogether)
{
    const Device waist{5, "Waist", "vive_tracker_waist", "LHR-W"};
    // In the third row the waist starts 1500 ms after the hand but just 501 ms after the right
    // foot. It stays out because the second is measured from the first loss of a moment, not from
    // the latest, and a single loss left over makes no moment.
    const struct {
        const char* name;
        std::vector<std::pair<std::int64_t, const Device*>> losses;
        std::vector<std::vector<int>> expected; // indices per moment
    } rows[] = {
        {"exactly a second apart", {{1000, &kHand}, {2000, &kLeftFoot}}, {{1, 3}}},
        {"a millisecond more", {{1000, &kHand}, {2001, &kLeftFoot}}, {}},
        {"three within a second of the first",
         {{1000, &kHand}, {1500, &kLeftFoot}, {1999, &kRightFoot}, {2500, &waist}},
         {{1, 3, 4}}},
        {"one device twice is not together", {{1000, &kHand}, {1200, &kHand}}, {}},
        {"each moment on its own",
         {{1000, &kHand}, {1100, &kLeftFoot}, {5000, &kRightFoot}, {5000, &waist}},
         {{1, 3}, {4, 5}}},
    };
    for (const auto& row : rows) {
        // Each loss lasts 50 ms; the lines go out in time order, as the program writes them.
        std::vector<std::tuple<std::int64_t, const Device*, const char*>> lines;
        for (const auto& [tMs, device] : row.losses) {
            lines.emplace_back(tMs, device, "lost");
            lines.emplace_back(tMs + 50, device, "tracking");
        }
        // Two losses at 5000 would otherwise put a "tracking" line at 5050 before a "lost" line at
        // 5000. The stable sort also keeps lines of equal time in the row's order, which the
        // expected indices depend on.
        std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
            return std::get<0>(a) < std::get<0>(b);
        });
        std::string text = startLine();
        // Gives the four devices a tracked start at 0, so the losses in the row are the only ones
        // in the record.
        for (const Device* device : {&kHand, &kLeftFoot, &kRightFoot, &waist})
            text += deviceLine(0, *device, "tracking");
        for (const auto& [tMs, device, state] : lines)
            text += deviceLine(tMs, *device, state);
        // Read here instead of through summaryOf because the record's device list is needed below
        // to turn positions into indices.
        const RecordFile ordered = readRecordText("r.jsonl", text + endLine(9000));
        ASSERT_EQ(ordered.skippedCount, 0u) << row.name;
        const SessionSummary summary = summarizeSession(ordered.sessions.at(0));
        std::vector<std::vector<int>> found;
        for (const LostTogether& moment : summary.lostTogether) {
            std::vector<int> indices;
            for (const auto& start : moment.starts)
                indices.push_back(
                    static_cast<int>(ordered.sessions[0].devices[start.device].index));
            found.push_back(indices);
        }
        EXPECT_EQ(found, row.expected) << row.name;
    }
}

TEST(SessionSummary, ResultsOffsAndBattery)
{
    const SessionSummary summary = summaryOf(
        startLine() + deviceLine(0, kHand, "tracking", "Running_OK") +
        deviceLine(0, kLeftFoot, "tracking", "Calibrating_InProgress") +
        batteryLine(10, kLeftFoot, 0.5) + batteryLine(10, kHand, 0.9) +
        deviceLine(1000, kLeftFoot, "tracking", "Running_OK") +
        // a result changing while the state stays: degraded, then lost out of range, which
        // stays one loss when the result changes during it
        deviceLine(2000, kLeftFoot, "tracking", "Running_OutOfRange") +
        deviceLine(2500, kLeftFoot, "lost", "Running_OutOfRange") +
        deviceLine(2700, kLeftFoot, "lost", "Calibrating_OutOfRange") +
        deviceLine(3000, kLeftFoot, "tracking", "Running_OK") + batteryLine(3500, kLeftFoot, 0.3) +
        deviceLine(4000, kLeftFoot, "off") + deviceLine(5000, kLeftFoot, "lost", 1) +
        batteryLine(5500, kLeftFoot, 0.08) + deviceLine(6000, kLeftFoot, "off") +
        deviceLine(7000, kHand, "off") + endLine(8000));
    // The foot is position 1, since the hand's line comes first. It is degraded while tracking
    // with a result other than Running_OK; the stretch from 2000 stops at 2500, where the same
    // result continues as a loss.
    const DeviceHistory& foot = summary.devices[1];
    EXPECT_EQ(pairs(foot.degraded), (Pairs{{0, 1000}, {2000, 2500}}));
    // OpenVR's values: Calibrating_InProgress is 100 and Running_OutOfRange is 201.
    EXPECT_EQ(foot.degraded[0].result, 100);
    EXPECT_EQ(foot.degraded[1].result, 201);
    EXPECT_EQ(pairs(foot.lost), (Pairs{{2500, 3000}, {5000, 6000}}));
    EXPECT_EQ(foot.losses, 2u);
    // The loss keeps the result it began with, although the line at 2700 changes it to
    // Calibrating_OutOfRange, 101.
    EXPECT_EQ(foot.lost[0].result, 201);
    // This result was written as a number instead of a name and is read back unchanged.
    EXPECT_EQ(foot.lost[1].result, 1);
    EXPECT_EQ(foot.offs, 2u);
    // Off from 4000 to 5000, then from 6000 to the end line at 8000, as the last stretch is still
    // open.
    EXPECT_EQ(foot.offMs, 1000 + 2000);
    // Each switch-off takes the latest battery level before it: 0.3 from 3500 for the one at 4000,
    // and 0.08 from 5500 for the one at 6000. The 0.5 read at 10 has been superseded by then.
    EXPECT_EQ(foot.offLevels, (std::vector<float>{0.3f, 0.08f}));
    EXPECT_FLOAT_EQ(foot.lowestBattery, 0.08f);
    EXPECT_EQ(foot.endState, DeviceState::Off);

    const DeviceHistory& hand = summary.devices[0];
    EXPECT_TRUE(hand.degraded.empty());
    EXPECT_EQ(hand.offLevels, (std::vector<float>{0.9f}));
    EXPECT_EQ(hand.battery.size(), 1u);

    // Without battery lines, a switch-off's level is not known.
    const SessionSummary old = summaryOf(startLine() + deviceLine(0, kHand, "tracking") +
                                         deviceLine(100, kHand, "off") + endLine(200));
    EXPECT_EQ(old.devices[0].offLevels, (std::vector<float>{kUnknownBattery}));
    // With no reading at all the lowest level is negative, so it cannot be mistaken for an empty
    // battery.
    EXPECT_LT(old.devices[0].lowestBattery, 0.0f);
    // These lines have no "result" field, and its absence must not be taken for a bad result.
    EXPECT_TRUE(old.devices[0].degraded.empty());
}

TEST(SessionSummary, SessionsNewestFirst)
{
    std::vector<RecordFile> files;
    files.push_back(
        readRecordText("a.jsonl", startLine("2026-12-22T19:00:00.000+01:00") + endLine(10) +
                                      startLine("2026-12-22T21:00:00.000+01:00") + endLine(10)));
    // Earlier by the clock, later in UTC.
    files.push_back(readRecordText("b.jsonl", startLine("2026-12-22T19:30:00.000-01:00")));
    std::vector<std::string> order;
    for (const SessionReport& report : reportSessions(files))
        order.push_back(report.session->file + ":" + std::to_string(report.session->startLine));
    EXPECT_EQ(order, (std::vector<std::string>{"b.jsonl:1", "a.jsonl:3", "a.jsonl:1"}));
}

} // namespace

namespace {

TEST(SessionSummary, AtMostSoManyDevicesAreShown)
{
    // An index whose serial changes with every line: each line is another device. Device n
    // is lost for n + 1 ms, but the last one for none (the session ends at its line), so the
    // ones lost longest are the 500 before the last.
    const std::size_t count = kMostShownDevices + 100;
    std::string record = startLine();
    // Device holds bare character pointers, so the serials need an owner that outlives the devices
    // built from them.
    std::vector<std::string> serials;
    for (std::size_t n = 0; n < count; ++n)
        serials.push_back("LHR-" + std::to_string(n));
    std::int64_t tMs = 0;
    for (std::size_t n = 0; n < count; ++n) {
        const Device device{3, "Waist", "vive_tracker_waist", serials[n].c_str()};
        record += deviceLine(tMs, device, "lost");
        // The next line comes n + 1 ms later and, by replacing the device at index 3, ends this
        // one's loss.
        tMs += static_cast<std::int64_t>(n) + 1;
    }
    const std::vector<RecordFile> files = {readRecordText("r.jsonl", record)};
    const std::vector<SessionReport> reports = reportSessions(files);
    ASSERT_EQ(reports.size(), 1u);
    const SessionReport& report = reports[0];
    // Left out are devices 0 to 98, lost for 1 to 99 ms, and the last, number 599, lost for no
    // time: 100 in all.
    EXPECT_EQ(report.devicesNotShown, 100u);
    ASSERT_EQ(report.deviceOrder.size(), kMostShownDevices);
    // The ones lost longest, in the drawing's order (by index, then as they came).
    for (std::size_t i = 0; i < report.deviceOrder.size(); ++i)
        EXPECT_EQ(report.deviceOrder[i], 99 + i);
    EXPECT_NE(reportText(reports).find("  and 100 more devices, not shown: the 500 lost longest"),
              std::string::npos);
    EXPECT_NE(reportPage(files, reports).find("data-devices-not-shown=\"100\""),
              std::string::npos);

    // One fewer than that many: all of them.
    const std::string fewer = record.substr(0, record.find("\"LHR-" + std::to_string(kMostShownDevices) + "\""));
    // The cut falls inside the line of device number 500, so what follows the last newline is
    // dropped as well. Devices 0 to 499 remain, exactly as many as may be shown.
    const std::vector<RecordFile> shorter = {
        readRecordText("r.jsonl", fewer.substr(0, fewer.rfind('\n') + 1))};
    // At the limit itself nothing is left out, not even the last device, whose loss has no length.
    const std::vector<SessionReport> all = reportSessions(shorter);
    EXPECT_EQ(all.at(0).devicesNotShown, 0u);
    EXPECT_EQ(all.at(0).deviceOrder.size(), kMostShownDevices);
}

} // namespace
