// trackwatch-report on the largest record it is meant for: an 8-hour session with a million
// device lines (twelve trackers flickering all evening), and a million lines whose device at
// one index changes serial every line. Figures, not limits: BENCHMARKS.md.

#include "report/record_reader.h"
#include "report/report_page.h"
#include "report/report_text.h"
#include "report/run_report.h"
#include "report/session_summary.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kSessionMs = 8 * 3600 * 1000;
constexpr int kDeviceLines = 1'000'000;

// Ordered by device index minus one: index 1 reports LeftHand, index 12 RightShoulder.
const char* const kSlots[] = {"LeftHand",  "RightHand",  "Waist",        "Chest",
                              "LeftFoot",  "RightFoot",  "LeftKnee",     "RightKnee",
                              "LeftElbow", "RightElbow", "LeftShoulder", "RightShoulder"};

// Opens both records. The newline is part of the returned text because a record holds one JSON
// object a line.
std::string startLine()
{
    return nlohmann::json{{"event", "start"},
                          {"version", "0.1.0"},
                          {"time", "2026-12-22T19:04:05.123+01:00"},
                          {"interval_ms", 200}}
               .dump() +
           "\n";
}

// Built on the first call and kept for the rest of the run. The benchmarks ask for it before their
// timed loop, so making the text is not measured.
const std::string& bigRecord()
{
    static const std::string text = [] {
        // A fixed seed, and plain remainders instead of a library distribution, give the same
        // record on every run and with every standard library, so figures stay comparable.
        std::mt19937 random(20261222);
        // Thirteen entries so that indices 1 to 12 can be used directly; entry 0 stays unused.
        std::string states[13];
        std::string out = startLine();
        for (int line = 0; line < kDeviceLines; ++line) {
            const int index = 1 + static_cast<int>(random() % 12);
            std::string& state = states[index];
            // One draw in a hundred switches the device off. Otherwise lost becomes tracking, and
            // anything else, including the empty first state and off, becomes lost. A device with
            // no off draw thus goes lost, tracking, lost.
            state = random() % 100 == 0 ? "off" : state == "lost" ? "tracking" : "lost";
            out += nlohmann::json{{"event", "device"},
                                  {"t_ms", std::int64_t{line} * kSessionMs / kDeviceLines},
                                  {"time", "2026-12-22T19:04:05.123+01:00"},
                                  {"index", index},
                                  {"slot", kSlots[index - 1]},
                                  {"type", std::string("vive_tracker_") + kSlots[index - 1]},
                                  {"serial", "LHR-" + std::to_string(10000000 + index * 7919)},
                                  {"state", state}}
                       .dump() +
                   "\n";
        }
        // The end lies after the last device line, which is at 28,799,971 ms, so t_ms never runs
        // backwards.
        out += nlohmann::json{{"event", "end"},
                              {"t_ms", kSessionMs},
                              {"time", "2026-12-23T03:04:05.123+01:00"},
                              {"how", "interrupt"}}
                   .dump() +
               "\n";
        return out;
    }();
    return text;
}

/// A million lines of one index whose serial changes each line: every line is another device.
const std::string& changingSerialRecord()
{
    static const std::string text = [] {
        std::string out = startLine();
        // No serial comes twice: LHR-0 is seen once as tracking, LHR-1 once as lost, and so on,
        // which leaves every device with a single line.
        for (int line = 0; line < kDeviceLines; ++line)
            out += nlohmann::json{{"event", "device"},
                                  {"t_ms", std::int64_t{line} * kSessionMs / kDeviceLines},
                                  {"time", "2026-12-22T19:04:05.123+01:00"},
                                  {"index", 3},
                                  {"slot", "Waist"},
                                  {"type", "vive_tracker_waist"},
                                  {"serial", "LHR-" + std::to_string(line)},
                                  {"state", line % 2 == 0 ? "tracking" : "lost"}}
                       .dump() +
                   "\n";
        return out;
    }();
    return text;
}

// Times the parsing alone, including the release of each result, since the caller has already
// built the text.
void timeReading(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(readRecordText("record.jsonl", text));
    state.counters["record_MB"] = static_cast<double>(text.size()) / 1e6;
}

void readChangingSerials(benchmark::State& state)
{
    timeReading(state, changingSerialRecord());
}
BENCHMARK(readChangingSerials)->Unit(benchmark::kMillisecond)->Iterations(1);

void summarizeChangingSerials(benchmark::State& state)
{
    // Read before the loop, so only reportSessions is timed.
    const std::vector<RecordFile> files = {readRecordText("serials.jsonl", changingSerialRecord())};
    for (auto _ : state)
        benchmark::DoNotOptimize(reportSessions(files));
}
BENCHMARK(summarizeChangingSerials)->Unit(benchmark::kMillisecond)->Iterations(1);

void drawChangingSerials(benchmark::State& state)
{
    const std::vector<RecordFile> files = {readRecordText("serials.jsonl", changingSerialRecord())};
    // Summarized outside the loop, so the figure covers only drawing the page and the text. The
    // files stay in scope because the reports refer back to their sessions.
    const std::vector<SessionReport> sessions = reportSessions(files);
    std::size_t pageSize = 0;
    std::size_t textSize = 0;
    for (auto _ : state) {
        pageSize = reportPage(files, sessions).size();
        textSize = reportText(sessions).size();
    }
    state.counters["page_MB"] = static_cast<double>(pageSize) / 1e6;
    state.counters["text_MB"] = static_cast<double>(textSize) / 1e6;
}
BENCHMARK(drawChangingSerials)->Unit(benchmark::kMillisecond)->Iterations(1);

void readBigRecord(benchmark::State& state)
{
    timeReading(state, bigRecord());
}
BENCHMARK(readBigRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

void drawBigRecord(benchmark::State& state)
{
    const std::vector<RecordFile> files = {readRecordText("big.jsonl", bigRecord())};
    std::size_t pageSize = 0;
    for (auto _ : state) {
        // Unlike drawChangingSerials, the summary is made inside the loop and counts towards the
        // time.
        const std::vector<SessionReport> sessions = reportSessions(files);
        const std::string page = reportPage(files, sessions);
        benchmark::DoNotOptimize(reportText(sessions));
        pageSize = page.size();
    }
    state.counters["page_MB"] = static_cast<double>(pageSize) / 1e6;
}
BENCHMARK(drawBigRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

// The program's own entry, from the file on disk to the page on disk.
void wholeProgram(benchmark::State& state)
{
    const std::string record = "trackwatch-report-bench.jsonl";
    const std::string page = "trackwatch-report-bench.html";
    // The temporary stream is closed at the end of this statement, so the record is completely on
    // disk before runReport opens it.
    std::ofstream(record, std::ios::binary) << bigRecord();
    const char* argv[] = {"trackwatch-report", record.c_str(), "-o", page.c_str()};
    std::ostringstream table;
    // Collects what is written to std::cout in memory, so that the table does not mix with the
    // benchmark's own output.
    std::streambuf* console = std::cout.rdbuf(table.rdbuf());
    for (auto _ : state) {
        // Emptied each pass, or the table would grow over the three iterations.
        table.str("");
        if (runReport(4, argv) != 0)
            state.SkipWithError("trackwatch-report failed");
    }
    // Must come before table is destroyed, or std::cout would keep a dangling buffer.
    std::cout.rdbuf(console);
    // Opened at its end, so tellg gives the file's size.
    std::ifstream written(page, std::ios::binary | std::ios::ate);
    state.counters["page_MB"] = static_cast<double>(written.tellg()) / 1e6;
    std::remove(record.c_str());
    std::remove(page.c_str());
}
BENCHMARK(wholeProgram)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
