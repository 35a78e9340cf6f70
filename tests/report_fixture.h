#pragma once

// Record lines for the report's tests, made by the JSON library as the program's writer does.

#include "report/clock_text.h"
#include "report/record_reader.h"
#include "report/report_page.h"
#include "report/report_text.h"
#include "report/session_summary.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace report_fixture {

constexpr const char* kStartTime = "2026-12-22T19:04:05.123+01:00";

/// The "time" a line written `tMs` after a start at `start` has, as the writer gives it.
inline std::string timeAfter(std::int64_t tMs, const char* start = kStartTime)
{
    const RecordTime time = *parseRecordTime(start);
    return formatDate(time.wallMs + tMs) + "T" + formatClock(time.wallMs + tMs, true) +
           formatUtcOffset(time.utcOffsetMinutes).substr(3);
}

inline std::string startLine(const char* time = "2026-12-22T19:04:05.123+01:00",
                             int intervalMs = 200)
{
    return nlohmann::json{{"event", "start"},
                          {"version", "0.1.0"},
                          {"time", time},
                          {"interval_ms", intervalMs}}
               .dump() +
           "\n";
}

struct Device {
    int index;
    const char* slot;
    const char* type;
    const char* serial;
};

const Device kHand{1, "LeftHand", "knuckles", "LHR-KL01"};
const Device kLeftFoot{3, "LeftFoot", "vive_tracker_left_foot", "LHR-LF01"};
const Device kRightFoot{4, "RightFoot", "vive_tracker_right_foot", "LHR-RF01"};

inline std::string deviceLine(std::int64_t tMs, const Device& device, const char* state)
{
    return nlohmann::json{{"event", "device"},
                          {"t_ms", tMs},
                          {"time", timeAfter(tMs)},
                          {"index", device.index},
                          {"slot", device.slot},
                          {"type", device.type},
                          {"serial", device.serial},
                          {"state", state}}
               .dump() +
           "\n";
}

/// A device line as the writer has it since "result": by name, or a number OpenVR has no name
/// for.
inline std::string deviceLine(std::int64_t tMs, const Device& device, const char* state,
                              const nlohmann::json& result)
{
    nlohmann::json line = nlohmann::json::parse(deviceLine(tMs, device, state));
    line["result"] = result;
    return line.dump() + "\n";
}

inline std::string batteryLine(std::int64_t tMs, const Device& device, double level,
                               bool charging = false)
{
    return nlohmann::json{{"event", "battery"}, {"t_ms", tMs},   {"time", timeAfter(tMs)},
                          {"index", device.index}, {"level", level}, {"charging", charging}}
               .dump() +
           "\n";
}

/// An avatar line as --avatar-check writes it.
inline std::string avatarLine(std::int64_t tMs, const char* id, int takes, int sends,
                              std::vector<std::string> wrongType = {},
                              std::vector<std::string> needsWord = {},
                              std::vector<std::string> unknown = {},
                              std::vector<std::string> staleConfig = {})
{
    return nlohmann::json{{"event", "avatar"},        {"t_ms", tMs},
                          {"time", timeAfter(tMs)},   {"id", id},
                          {"takes", takes},           {"sends", sends},
                          {"wrong_type", wrongType},  {"needs_word", needsWord},
                          {"unknown", unknown},       {"stale_config", staleConfig}}
               .dump() +
           "\n";
}

/// An end line as a record older than the "signal" field has it.
inline std::string endLine(std::int64_t tMs, const char* how = "interrupt")
{
    return nlohmann::json{{"event", "end"}, {"t_ms", tMs}, {"time", timeAfter(tMs)}, {"how", how}}
               .dump() +
           "\n";
}

/// An end line as the writer has it since "signal".
inline std::string endLine(std::int64_t tMs, const char* how, int signal)
{
    return nlohmann::json{{"event", "end"},
                          {"t_ms", tMs},
                          {"time", timeAfter(tMs)},
                          {"how", how},
                          {"signal", signal}}
               .dump() +
           "\n";
}

/// A 9-second session whose numbers are worked out by hand in the tests that use it:
///   #1 hand       lost from 7000 to the end (9000)                     1 loss,  2000 ms
///   #3 left foot  lost 2000-3000, off 4000-5000, lost 5000-6000         2 losses, 2000 ms
///   #4 right foot lost 0-1000 (from its first line), 2600-5500, 8001-9000
///                                                                      3 losses, 4899 ms
/// The feet start losses 600 ms apart (lost together); the hand and the right foot 1001 ms
/// apart (not).
inline std::string nineSeconds()
{
    return startLine() + deviceLine(0, kHand, "tracking") + deviceLine(0, kLeftFoot, "tracking") +
           deviceLine(0, kRightFoot, "lost") + deviceLine(1000, kRightFoot, "tracking") +
           deviceLine(2000, kLeftFoot, "lost") + deviceLine(2600, kRightFoot, "lost") +
           deviceLine(3000, kLeftFoot, "tracking") + deviceLine(4000, kLeftFoot, "off") +
           deviceLine(5000, kLeftFoot, "lost") + deviceLine(5500, kRightFoot, "tracking") +
           deviceLine(6000, kLeftFoot, "tracking") + deviceLine(7000, kHand, "lost") +
           deviceLine(8001, kRightFoot, "lost") + endLine(9000);
}

/// A record read, summed up and drawn as both the page and the console's table.
using Attributes = std::map<std::string, std::string>;

/// Every element `<name ...>` of the page with its attributes, read back as any tool would.
inline std::vector<Attributes> elements(const std::string& html, const std::string& name,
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

inline Page pageOf(const std::string& record)
{
    Page page;
    page.files.push_back(readRecordText("r.jsonl", record));
    page.sessions = reportSessions(page.files);
    page.html = reportPage(page.files, page.sessions);
    page.text = reportText(page.sessions);
    return page;
}

inline std::int64_t number(const Attributes& attributes, const char* name)
{
    return std::stoll(attributes.at(name));
}

inline double decimal(const Attributes& attributes, const char* name)
{
    return std::stod(attributes.at(name));
}

} // namespace report_fixture
