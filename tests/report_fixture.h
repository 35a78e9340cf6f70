#pragma once

// Record lines for the report's tests, made by the JSON library as the program's writer does.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace report_fixture {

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
                          {"time", "2026-12-22T19:04:05.123+01:00"},
                          {"index", device.index},
                          {"slot", device.slot},
                          {"type", device.type},
                          {"serial", device.serial},
                          {"state", state}}
               .dump() +
           "\n";
}

inline std::string endLine(std::int64_t tMs, const char* how = "interrupt")
{
    return nlohmann::json{{"event", "end"},
                          {"t_ms", tMs},
                          {"time", "2026-12-22T19:04:14.123+01:00"},
                          {"how", how}}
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

} // namespace report_fixture
