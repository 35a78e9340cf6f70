#include "report/clock_text.h"
#include "report/record_reader.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace report_fixture;

TEST(RecordReading, SessionsDevicesAndChanges)
{
    // Two sessions in one file, the second appended after the first's end line.
    const RecordFile file =
        readRecordText("two.jsonl", nineSeconds() + startLine("2026-12-22T20:00:00.000+01:00") +
                                        deviceLine(5, kHand, "tracking"));
    EXPECT_EQ(file.skippedCount, 0u);
    EXPECT_TRUE(file.tornLines.empty());
    ASSERT_EQ(file.sessions.size(), 2u);

    const RecordSession& first = file.sessions[0];
    EXPECT_EQ(first.startLine, 1u);
    EXPECT_EQ(first.version, "0.1.0");
    EXPECT_EQ(first.intervalMs, 200);
    EXPECT_EQ(formatClock(first.start.wallMs, true), "19:04:05.123");
    EXPECT_TRUE(first.ended);
    EXPECT_EQ(first.endHow, "interrupt");
    EXPECT_EQ(first.lastMs, 9000);
    ASSERT_EQ(first.devices.size(), 3u);
    EXPECT_EQ(first.devices[2].index, 4u);
    EXPECT_EQ(first.devices[2].slot, "RightFoot");
    EXPECT_EQ(first.devices[2].type, "vive_tracker_right_foot");
    EXPECT_EQ(first.devices[2].serial, "LHR-RF01");
    EXPECT_EQ(first.changes.size(), 13u);

    const RecordSession& second = file.sessions[1];
    EXPECT_EQ(second.startLine, 16u);
    EXPECT_FALSE(second.ended);
    EXPECT_EQ(second.lastMs, 5);
    ASSERT_EQ(second.devices.size(), 1u);
}

TEST(RecordReading, ADeviceIsItsIndexWithItsTexts)
{
    const Device other{3, "LeftFoot", "vive_tracker_left_foot", "LHR-OTHER"};
    const Device handedOver{1, "RightHand", "knuckles", "LHR-KL01"};
    const RecordFile file = readRecordText(
        "r.jsonl", startLine() + deviceLine(0, kLeftFoot, "tracking") +
                       deviceLine(0, kHand, "tracking") + deviceLine(500, kLeftFoot, "off") +
                       deviceLine(900, other, "lost") + deviceLine(1000, handedOver, "tracking"));
    const RecordSession& session = file.sessions.at(0);
    // Another serial at index 3 is another device; the hand's new role is the same one.
    ASSERT_EQ(session.devices.size(), 3u);
    EXPECT_EQ(session.devices[0].serial, "LHR-LF01");
    EXPECT_EQ(session.devices[2].serial, "LHR-OTHER");
    EXPECT_EQ(session.devices[1].slot, "LeftHand/RightHand");
    // The first foot's row ends where the other took the index.
    ASSERT_EQ(session.changes.size(), 6u);
    EXPECT_EQ(session.changes[3].device, 0u);
    EXPECT_EQ(session.changes[3].state, DeviceState::Unseen);
    EXPECT_EQ(session.changes[3].tMs, 900);
}

TEST(RecordReading, ALineThatCannotBeReadIsSkippedAndCounted)
{
    const struct {
        const char* line;
        const char* reason;
    } rows[] = {
        {"this is not a record", "not a record line (not JSON)"},
        {"{\"event\":\"device\",\"t_ms\":150", "not a record line (not JSON)"}, // torn, not last
        {"[1,2,3]", "not a record line (not a JSON object)"},
        {"{\"t_ms\":150}", "no \"event\""},
        {"{\"event\":7}", "\"event\" is 7, not text"},
        {"{\"event\":\"pause\",\"t_ms\":150}", "unknown event \"pause\""},
        {R"({"event":"device","time":"x","index":3,"slot":"LeftFoot","type":"t","serial":"s","state":"lost"})",
         "no \"t_ms\""},
        {R"({"event":"device","t_ms":-1,"time":"x","index":3,"slot":"LeftFoot","type":"t","serial":"s","state":"lost"})",
         "\"t_ms\" is -1, not a whole number"},
        {R"({"event":"device","t_ms":150.5,"time":"x","index":3,"slot":"LeftFoot","type":"t","serial":"s","state":"lost"})",
         "\"t_ms\" is 150.5, not a whole number"},
        {R"({"event":"device","t_ms":50,"time":"x","index":3,"slot":"LeftFoot","type":"t","serial":"s","state":"lost"})",
         "\"t_ms\" 50 is before the line above's (100)"},
        {R"({"event":"device","t_ms":150,"index":3,"slot":"LeftFoot","type":"t","serial":"s","state":"lost"})",
         "no \"time\""},
        {R"({"event":"device","t_ms":150,"time":"x","index":0,"slot":"LeftFoot","type":"t","serial":"s","state":"lost"})",
         "\"index\" is 0, not a whole number 1 to 63"},
        {R"({"event":"device","t_ms":150,"time":"x","index":64,"slot":"LeftFoot","type":"t","serial":"s","state":"lost"})",
         "\"index\" is 64, not a whole number 1 to 63"},
        {R"({"event":"device","t_ms":150,"time":"x","index":"3","slot":"LeftFoot","type":"t","serial":"s","state":"lost"})",
         "\"index\" is \"3\", not a whole number 1 to 63"},
        {R"({"event":"device","t_ms":150,"time":"x","index":3,"type":"t","serial":"s","state":"lost"})",
         "no \"slot\""},
        {R"({"event":"device","t_ms":150,"time":"x","index":3,"slot":"LeftFoot","serial":"s","state":"lost"})",
         "no \"type\""},
        {R"({"event":"device","t_ms":150,"time":"x","index":3,"slot":"LeftFoot","type":"t","serial":null,"state":"lost"})",
         "\"serial\" is null, not text"},
        {R"({"event":"device","t_ms":150,"time":"x","index":3,"slot":"LeftFoot","type":"t","serial":"s"})",
         "no \"state\""},
        {R"({"event":"device","t_ms":150,"time":"x","index":3,"slot":"LeftFoot","type":"t","serial":"s","state":"idle"})",
         "\"state\" is \"idle\", not \"tracking\", \"lost\" or \"off\""},
        {R"({"event":"end","t_ms":150,"time":"x"})", "no \"how\""},
    };
    for (const auto& row : rows) {
        // A good line before and after: the bad one takes nothing else with it.
        const RecordFile file = readRecordText(
            "r.jsonl", startLine() + deviceLine(100, kLeftFoot, "tracking") + row.line + "\n" +
                           deviceLine(200, kLeftFoot, "lost") + endLine(300));
        ASSERT_EQ(file.skippedCount, 1u) << row.line;
        ASSERT_EQ(file.skipped.size(), 1u) << row.line;
        EXPECT_EQ(file.skipped[0].line, 3u) << row.line;
        EXPECT_EQ(file.skipped[0].reason.rfind(row.reason, 0), 0u)
            << row.line << "\n  gave: " << file.skipped[0].reason;
        EXPECT_TRUE(file.tornLines.empty()) << row.line;
        ASSERT_EQ(file.sessions.size(), 1u) << row.line;
        EXPECT_EQ(file.sessions[0].changes.size(), 2u) << row.line;
        EXPECT_TRUE(file.sessions[0].ended) << row.line;
    }
}

/// The line with its "time" damaged past reading.
std::string timeless(std::string line)
{
    const std::size_t at = line.find("\"time\":\"") + 8;
    line.replace(at, line.find('"', at) - at, "19:04;05");
    return line;
}

TEST(RecordReading, AStartLineIsReadWithWhatItHolds)
{
    const std::string start = startLine();
    const auto withField = [&](const char* field, const nlohmann::json& value) {
        nlohmann::json line = nlohmann::json::parse(start);
        if (value.is_discarded())
            line.erase(field);
        else
            line[field] = value;
        return line.dump() + "\n";
    };
    const nlohmann::json dropped = nlohmann::json::value_t::discarded;
    const struct {
        const char* name;
        std::string start;
        std::vector<std::string> notes;
    } rows[] = {
        {"a bit flipped in its time", withField("time", "2026-12-22T19:04;05.123+01:00"),
         {"\"time\" is \"2026-12-22T19:04;05.123+01:00\", not a local time like "
          "2026-12-22T19:04:05.123+01:00; the start taken from line 3 less its \"t_ms\""}},
        {"no time", withField("time", dropped),
         {"no \"time\"; the start taken from line 3 less its \"t_ms\""}},
        {"a time that is no text", withField("time", 17),
         {"\"time\" is 17, not text; the start taken from line 3 less its \"t_ms\""}},
        {"no version", withField("version", dropped), {"no \"version\"; read without it"}},
        {"an interval as text", withField("interval_ms", "200"),
         {"\"interval_ms\" is \"200\", not a whole number 0 to 4611686018427387903; read "
          "without it"}},
    };
    for (const auto& row : rows) {
        // The first line after the start has no time either: the second one's gives the start.
        const RecordFile file = readRecordText(
            "r.jsonl", row.start + timeless(deviceLine(0, kHand, "tracking")) +
                           deviceLine(2000, kHand, "lost") + batteryLine(2500, kHand, 0.5) +
                           deviceLine(3000, kHand, "tracking") + endLine(9000));
        EXPECT_EQ(file.skippedCount, 0u) << row.name;
        ASSERT_EQ(file.sessions.size(), 1u) << row.name;
        const RecordSession& session = file.sessions[0];
        EXPECT_EQ(formatClock(session.start.wallMs, true), "19:04:05.123") << row.name;
        EXPECT_EQ(session.start.utcOffsetMinutes, 60) << row.name;
        ASSERT_EQ(session.changes.size(), 3u) << row.name;
        EXPECT_EQ(formatClock(session.changes[0].wallMs, true), "19:04:05.123") << row.name;
        EXPECT_EQ(formatClock(session.changes[1].wallMs, true), "19:04:07.123") << row.name;
        EXPECT_EQ(formatClock(session.batteries.at(0).wallMs, true), "19:04:07.623") << row.name;
        EXPECT_EQ(session.lastMs, 9000) << row.name;
        EXPECT_TRUE(session.ended) << row.name;
        EXPECT_EQ(session.version, row.name == std::string("no version") ? "" : "0.1.0");
        EXPECT_EQ(session.intervalMs,
                  row.name == std::string("an interval as text") ? kUnknownInterval : 200);
        ASSERT_EQ(file.mended.size(), row.notes.size()) << row.name;
        for (std::size_t i = 0; i < row.notes.size(); ++i) {
            EXPECT_EQ(file.mended[i].line, 1u) << row.name;
            EXPECT_EQ(file.mended[i].reason, row.notes[i]) << row.name;
        }
    }
}

TEST(RecordReading, LinesOutsideASession)
{
    const std::string badStart =
        R"({"event":"start","version":"0.1.0","time":"yesterday","interval_ms":200})"
        "\n";
    const struct {
        const char* name;
        std::string text;
        std::size_t sessions;
        std::vector<std::string> reasons;
    } rows[] = {
        {"before the first start line",
         deviceLine(0, kHand, "tracking") + startLine() + deviceLine(0, kHand, "tracking"),
         1,
         {"before the first start line"}},
        {"after an end line",
         startLine() + endLine(10) + deviceLine(20, kHand, "lost") + endLine(30),
         1,
         {"after the session's end line", "after the session's end line"}},
        {"a start line whose time no line of its session gives takes its lines with it",
         nineSeconds() + badStart + timeless(deviceLine(0, kHand, "lost")) +
             timeless(endLine(40)),
         1,
         {"\"time\" is \"yesterday\", not a local time like 2026-12-22T19:04:05.123+01:00, and "
          "no line of its session has one",
          "in a session whose start line was skipped",
          "in a session whose start line was skipped"}},
        {"a session's lines need no end line before the next start",
         startLine() + deviceLine(500, kHand, "lost") + startLine() + deviceLine(10, kHand, "lost"),
         2,
         {}},
    };
    for (const auto& row : rows) {
        const RecordFile file = readRecordText("r.jsonl", row.text);
        EXPECT_EQ(file.sessions.size(), row.sessions) << row.name;
        ASSERT_EQ(file.skipped.size(), row.reasons.size()) << row.name;
        for (std::size_t i = 0; i < row.reasons.size(); ++i)
            EXPECT_EQ(file.skipped[i].reason.rfind(row.reasons[i], 0), 0u)
                << row.name << ": " << file.skipped[i].reason;
    }
}

TEST(RecordReading, TornLines)
{
    const std::string torn = R"({"event":"device","t_ms":9100,"time":"2026-12-22T19:04)";
    const std::string withoutEnd =
        nineSeconds().substr(0, nineSeconds().rfind("{\"event\":\"end\""));

    // At the end of the file, with or without its line feed.
    for (const std::string& ending : {std::string(""), std::string("\n")}) {
        const RecordFile file = readRecordText("r.jsonl", withoutEnd + torn + ending);
        EXPECT_EQ(file.skippedCount, 0u);
        EXPECT_TRUE(file.skipped.empty());
        EXPECT_EQ(file.tornLines, std::vector<std::size_t>{15});
        ASSERT_EQ(file.sessions.size(), 1u);
        EXPECT_FALSE(file.sessions[0].ended);
        EXPECT_EQ(file.sessions[0].lastMs, 8001);
    }

    // Just before the next session's start line: the program crashed, then was started again
    // with the same file.
    const RecordFile appended =
        readRecordText("r.jsonl", withoutEnd + torn + "\n" + startLine() + endLine(5));
    EXPECT_EQ(appended.tornLines, std::vector<std::size_t>{15});
    EXPECT_EQ(appended.skippedCount, 0u);
    EXPECT_EQ(appended.sessions.size(), 2u);

    // Only a JSON object cut short is torn: other text at the end is no record line.
    for (const char* last : {"hello world", "{\"event\":\"end\"}x", "[1,2", "\"event"}) {
        const RecordFile notTorn = readRecordText("r.jsonl", withoutEnd + last);
        EXPECT_TRUE(notTorn.tornLines.empty()) << last;
        ASSERT_EQ(notTorn.skipped.size(), 1u) << last;
        EXPECT_EQ(notTorn.skipped[0].reason, "not a record line (not JSON)") << last;
    }
    const RecordFile indented = readRecordText("r.jsonl", withoutEnd + "  " + torn);
    EXPECT_EQ(indented.tornLines, std::vector<std::size_t>{15});

    // A whole line is not torn, whatever it lacks: a missing field is skipped and counted.
    const RecordFile lastLineIncomplete =
        readRecordText("r.jsonl", withoutEnd + R"({"event":"end","t_ms":9100})");
    EXPECT_TRUE(lastLineIncomplete.tornLines.empty());
    EXPECT_EQ(lastLineIncomplete.skippedCount, 1u);
}

TEST(RecordReading, OneLineFarAheadCostsOnlyItself)
{
    const Device knee{7, "LeftKnee", "vive_tracker_left_knee", "LHR-K"};
    const Device handedOver{1, "RightHand", "knuckles", "LHR-KL01"};
    // A line 27 hours ahead of its own "time", which is where it belongs.
    auto ahead = [](std::int64_t tMs, const Device& device, const char* state) {
        std::string line = deviceLine(tMs, device, state);
        const std::string written = "\"t_ms\":" + std::to_string(tMs) + ",";
        return line.replace(line.find(written), written.size(), "\"t_ms\":97209000,");
    };
    const std::string before = startLine() + deviceLine(0, kHand, "tracking") +
                               deviceLine(0, kLeftFoot, "tracking") + deviceLine(1000, kHand, "lost");
    const std::string after = deviceLine(3000, kHand, "tracking") +
                              deviceLine(4000, kLeftFoot, "lost") + endLine(5000);
    const struct {
        const char* name;
        std::string line;
    } rows[] = {
        {"a known device", ahead(2000, kLeftFoot, "lost")},
        {"a new device", ahead(2000, knee, "lost")},
        {"another device at a known index", ahead(2000, {3, "LeftFoot", "t", "LHR-OTHER"}, "off")},
        {"a known device in another slot", ahead(2000, handedOver, "lost")},
    };
    for (const auto& row : rows) {
        const RecordFile file = readRecordText("r.jsonl", before + row.line + after);
        ASSERT_EQ(file.skipped.size(), 1u) << row.name;
        EXPECT_EQ(file.skipped[0].line, 5u) << row.name;
        EXPECT_EQ(file.skipped[0].reason, "\"t_ms\" 97209000 is far ahead of the lines around it "
                                          "and of its own \"time\"")
            << row.name;
        const RecordSession& session = file.sessions.at(0);
        EXPECT_EQ(session.lastMs, 5000) << row.name;
        ASSERT_EQ(session.devices.size(), 2u) << row.name;
        EXPECT_EQ(session.devices[0].slot, "LeftHand") << row.name;
        EXPECT_EQ(session.changes.size(), 5u) << row.name;
        EXPECT_EQ(session.changes.back().tMs, 4000) << row.name;
    }

    // A line whose t_ms agrees with its time is believed, and a line before it is the odd one.
    std::string agreeing = deviceLine(97209000, kLeftFoot, "lost");
    const RecordFile file = readRecordText("r.jsonl", before + agreeing + after);
    EXPECT_EQ(file.skippedCount, 3u);
    EXPECT_EQ(file.sessions.at(0).lastMs, 97209000);
    // So is one far behind: it alone is skipped.
    std::string behind = deviceLine(1500, kLeftFoot, "lost");
    behind.replace(behind.find("\"t_ms\":1500"), 11, "\"t_ms\":10");
    const RecordFile lagging = readRecordText("r.jsonl", startLine() + deviceLine(1000, kHand, "lost") +
                                                 behind + deviceLine(2000, kHand, "tracking"));
    ASSERT_EQ(lagging.skipped.size(), 1u);
    EXPECT_EQ(lagging.skipped[0].line, 3u);
}

TEST(RecordReading, AFarOffLastLineTakesItsPlaceFromItsTime)
{
    // The line written at `tMs`, its t_ms moved to `movedTo` (its "time" stays where it was).
    auto moved = [](std::string line, std::int64_t tMs, std::int64_t movedTo) {
        const std::string written = "\"t_ms\":" + std::to_string(tMs) + ",";
        return line.replace(line.find(written), written.size(),
                            "\"t_ms\":" + std::to_string(movedTo) + ",");
    };
    constexpr std::int64_t kDay = 86400000;
    constexpr std::int64_t kMillionDays = 1000000 * kDay;
    constexpr std::int64_t kFarAhead = (std::int64_t{1} << 62) - 10000;
    const std::string before = startLine() + deviceLine(0, kHand, "tracking") +
                               deviceLine(1000, kHand, "lost");
    const struct {
        const char* name;
        std::string record;
        std::int64_t lastMs;
        bool ended;
    } rows[] = {
        {"a device line", before + moved(deviceLine(2000, kLeftFoot, "lost"), 2000, kMillionDays),
         2000, false},
        {"a battery line",
         before + moved(batteryLine(2000, kHand, 0.5), 2000, kMillionDays), 2000, false},
        {"an end line", before + moved(endLine(5000), 5000, kMillionDays), 5000, true},
        {"a device line before the next session",
         before + moved(deviceLine(2000, kLeftFoot, "lost"), 2000, kMillionDays) + startLine() +
             endLine(10),
         2000, false},
        // its time before the line above's: it goes no further back than that line
        {"a time before the line above",
         before + moved(deviceLine(500, kLeftFoot, "lost"), 500, kMillionDays), 1000, false},
        // less than a day apart: t_ms holds, as for any last line
        {"23 hours off", before + moved(endLine(5000), 5000, 5000 + 23 * 3600000), 5000 + 23 * 3600000,
         true},
        // every line after the start near 2^62: the run of them takes its places from the times
        {"every line far ahead, ended",
         startLine() + moved(deviceLine(0, kHand, "tracking"), 0, kFarAhead) +
             moved(deviceLine(1000, kHand, "lost"), 1000, kFarAhead + 1000) +
             moved(batteryLine(1500, kHand, 0.5), 1500, kFarAhead + 1500) +
             moved(endLine(5000), 5000, kFarAhead + 5000),
         5000, true},
        {"every line far ahead, no end line",
         startLine() + moved(deviceLine(0, kHand, "tracking"), 0, kFarAhead) +
             moved(deviceLine(1000, kHand, "lost"), 1000, kFarAhead + 1000) +
             moved(batteryLine(4000, kHand, 0.5), 4000, kFarAhead + 4000),
         4000, false},
        {"the far run after good lines",
         before + moved(deviceLine(3000, kLeftFoot, "lost"), 3000, kFarAhead + 3000) +
             moved(deviceLine(4000, kLeftFoot, "tracking"), 4000, kFarAhead + 4000),
         4000, false},
    };
    for (const auto& row : rows) {
        const RecordFile file = readRecordText("r.jsonl", row.record);
        const RecordSession& session = file.sessions.at(0);
        EXPECT_EQ(file.skippedCount, 0u) << row.name;
        EXPECT_EQ(session.lastMs, row.lastMs) << row.name;
        EXPECT_EQ(session.ended, row.ended) << row.name;
        for (const StateChange& change : session.changes)
            EXPECT_LE(change.tMs, row.lastMs) << row.name;
        const bool farRun = std::string(row.name).rfind("every line far ahead", 0) == 0;
        for (const BatteryReading& reading : session.batteries)
            if (!farRun)
                EXPECT_EQ(reading.tMs, row.lastMs) << row.name;
        // Each line of a far run where its time puts it.
        if (farRun) {
            ASSERT_EQ(session.changes.size(), 2u) << row.name;
            EXPECT_EQ(session.changes[0].tMs, 0) << row.name;
            EXPECT_EQ(session.changes[1].tMs, 1000) << row.name;
            EXPECT_EQ(session.batteries.at(0).tMs, row.ended ? 1500 : 4000) << row.name;
        }
    }
}

TEST(RecordReading, ResultsAndBatteryLines)
{
    const RecordFile file = readRecordText(
        "r.jsonl", startLine() + deviceLine(0, kHand, "tracking") +
                       deviceLine(0, kLeftFoot, "tracking", "Running_OK") +
                       batteryLine(5, kLeftFoot, 0.18) + batteryLine(6, kHand, 1) +
                       deviceLine(100, kLeftFoot, "tracking", "Running_OutOfRange") +
                       deviceLine(200, kLeftFoot, "lost", 42) + deviceLine(300, kLeftFoot, "off") +
                       batteryLine(400, kHand, 0.5, true) + endLine(500));
    EXPECT_EQ(file.skippedCount, 0u);
    const RecordSession& session = file.sessions.at(0);
    std::vector<std::int32_t> results;
    for (const StateChange& change : session.changes)
        results.push_back(change.result);
    // A line of the record before "result" has none; nor has "off".
    EXPECT_EQ(results, (std::vector<std::int32_t>{kNoTrackingResult, 200, 201, 42,
                                                  kNoTrackingResult}));
    ASSERT_EQ(session.batteries.size(), 3u);
    EXPECT_EQ(session.batteries[0].device, 1u);
    EXPECT_FLOAT_EQ(session.batteries[0].level, 0.18f);
    EXPECT_FALSE(session.batteries[0].charging);
    EXPECT_EQ(session.batteries[1].device, 0u);
    EXPECT_FLOAT_EQ(session.batteries[1].level, 1.0f);
    EXPECT_TRUE(session.batteries[2].charging);
    EXPECT_EQ(session.batteries[2].tMs, 400);

    const std::string device =
        R"({"event":"device","t_ms":150,"time":"x","index":3,"slot":"LeftFoot","type":"t","serial":"s","state":"lost",)";
    const std::string battery = R"({"event":"battery","t_ms":150,"time":"x",)";
    const struct {
        std::string line;
        const char* reason;
    } rows[] = {
        {device + R"("result":"Running_Fine"})", "\"result\" is \"Running_Fine\", not the name of a tracking result"},
        {device + R"("result":true})", "\"result\" is true, not a whole number"},
        {device + R"("result":200.5})", "\"result\" is 200.5, not a whole number"},
        {battery + R"("index":3,"level":1.5,"charging":false})", "\"level\" is 1.5, not a number 0 to 1"},
        {battery + R"("index":3,"level":"18 %","charging":false})", "\"level\" is \"18 %\", not a number 0 to 1"},
        {battery + R"("index":3,"charging":false})", "no \"level\""},
        {battery + R"("index":3,"level":0.5})", "no \"charging\""},
        {battery + R"("index":3,"level":0.5,"charging":1})", "\"charging\" is 1, not true or false"},
        {battery + R"("index":9,"level":0.5,"charging":false})", "no device line for index 9 before it"},
        {battery + R"("level":0.5,"charging":false})", "no \"index\""},
    };
    for (const auto& row : rows) {
        const RecordFile bad = readRecordText(
            "r.jsonl", startLine() + deviceLine(100, kLeftFoot, "tracking") + row.line + "\n" +
                           deviceLine(200, kLeftFoot, "lost") + endLine(300));
        ASSERT_EQ(bad.skipped.size(), 1u) << row.line;
        EXPECT_EQ(bad.skipped[0].reason.rfind(row.reason, 0), 0u)
            << row.line << "\n  gave: " << bad.skipped[0].reason;
        EXPECT_EQ(bad.sessions.at(0).changes.size(), 2u);
        EXPECT_TRUE(bad.sessions[0].batteries.empty());
    }
}

TEST(RecordReading, AvatarLines)
{
    const RecordFile file = readRecordText(
        "r.jsonl", startLine() + deviceLine(0, kHand, "tracking") +
                       avatarLine(100, "avtr_a", 3, 26, {"OSClstrk/LeftFoot"},
                                  {"OSClstrk/WaistBattery"}, {"OSClstrk/LeftFeet"},
                                  {"OSClstrk/Waist"}) +
                       avatarLine(200, "avtr_b", 0, 1) + endLine(300));
    EXPECT_EQ(file.skippedCount, 0u);
    const RecordSession& session = file.sessions.at(0);
    ASSERT_EQ(session.avatars.size(), 2u);
    const AvatarReading& first = session.avatars[0];
    EXPECT_EQ(first.tMs, 100);
    EXPECT_EQ(first.id, "avtr_a");
    EXPECT_EQ(first.takes, 3);
    EXPECT_EQ(first.sends, 26);
    EXPECT_EQ(first.wrongType, std::vector<std::string>{"OSClstrk/LeftFoot"});
    EXPECT_EQ(first.needsWord, std::vector<std::string>{"OSClstrk/WaistBattery"});
    EXPECT_EQ(first.unknown, std::vector<std::string>{"OSClstrk/LeftFeet"});
    EXPECT_EQ(first.staleConfig, std::vector<std::string>{"OSClstrk/Waist"});
    EXPECT_TRUE(session.avatars[1].wrongType.empty());

    const std::string avatar = R"({"event":"avatar","t_ms":150,"time":"x",)";
    const struct {
        std::string line;
        const char* reason;
    } rows[] = {
        {avatar + R"("takes":1,"sends":1})", "no \"id\""},
        {avatar + R"("id":"a","takes":2,"sends":1})", "\"takes\" is 2, not a whole number 0 to 1"},
        {avatar + R"("id":"a","takes":1})", "no \"sends\""},
        {avatar + R"("id":"a","takes":1,"sends":1,"unknown":"OSClstrk/X"})",
         "\"unknown\" is \"OSClstrk/X\", not a list of texts"},
        {avatar + R"("id":"a","takes":1,"sends":1,"wrong_type":["a",1]})",
         "\"wrong_type\" is an array, not a list of texts"},
        {avatar + R"("id":"a","takes":1,"sends":1,"stale_config":[["a"]]})",
         "\"stale_config\" is an array, not a list of texts"},
    };
    for (const auto& row : rows) {
        const RecordFile bad = readRecordText(
            "r.jsonl", startLine() + deviceLine(100, kLeftFoot, "tracking") + row.line + "\n" +
                           avatarLine(200, "avtr_c", 1, 1, {}, {}, {"x", "y"}) + endLine(300));
        ASSERT_EQ(bad.skipped.size(), 1u) << row.line;
        EXPECT_EQ(bad.skipped[0].reason.rfind(row.reason, 0), 0u)
            << row.line << "\n  gave: " << bad.skipped[0].reason;
        ASSERT_EQ(bad.sessions.at(0).avatars.size(), 1u);
        EXPECT_EQ(bad.sessions[0].avatars[0].unknown, (std::vector<std::string>{"x", "y"}));
    }
}

TEST(RecordReading, ManyBadLinesAreCountedButOnlyTheFirstKept)
{
    std::string text = startLine();
    for (int i = 0; i < 25; ++i)
        text += "garbage " + std::to_string(i) + "\n";
    text += endLine(100);
    const RecordFile file = readRecordText("r.jsonl", text);
    EXPECT_EQ(file.skippedCount, 25u);
    ASSERT_EQ(file.skipped.size(), kListedSkippedLines);
    EXPECT_EQ(file.skipped.front().line, 2u);
    EXPECT_EQ(file.skipped.back().line, 11u);
}

TEST(RecordReading, WhatEditorsAndWindowsLeaveIsNoProblem)
{
    // A byte order mark, CR LF line ends, blank lines.
    std::string text = "\xEF\xBB\xBF";
    for (const std::string& line : {startLine(), std::string("\n"), deviceLine(0, kHand, "lost"),
                                    std::string("   \n"), endLine(50)}) {
        std::string crlf = line;
        crlf.insert(crlf.size() - 1, "\r");
        text += crlf;
    }
    const RecordFile file = readRecordText("r.jsonl", text);
    EXPECT_EQ(file.skippedCount, 0u);
    EXPECT_EQ(file.contentLines, 3u);
    ASSERT_EQ(file.sessions.size(), 1u);
    EXPECT_TRUE(file.sessions[0].ended);
    EXPECT_EQ(file.sessions[0].changes.size(), 1u);

    EXPECT_EQ(readRecordText("e.jsonl", "").contentLines, 0u);
    EXPECT_EQ(readRecordText("e.jsonl", "\n \r\n\t\n").contentLines, 0u);
}

} // namespace
