#pragma once

// What a pose's tracking result means, in words for the people reading the report.

#include <cstdint>
#include <string>
#include <vector>

/// "out of range", "calibrating", "rotation only (no base station in view)"...; "result 42"
/// for a number OpenVR does not name; nothing for kNoTrackingResult.
std::string trackingResultWords(std::int32_t result);

/// Whether the result says the device could not see the base stations (Running_OutOfRange,
/// Calibrating_OutOfRange).
bool isOutOfRange(std::int32_t result);

/// "out of range ×3, calibrating": the results of some stretches, counted, in the order
/// first seen; results not known are left out.
std::string countedResultWords(const std::vector<std::int32_t>& results);

/// A battery level for people: "18 %", "?" when not known.
std::string formatBattery(float level);
