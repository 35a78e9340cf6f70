/*
 * Turns tracking results and battery levels into short phrases, with countedResultWords tallying
 * repeats and taking the wording of each from trackingResultWords.
 */
#include "result_words.h"

#include "record_reader.h"

#include <cmath>
#include <utility>

std::string trackingResultWords(std::int32_t result)
{
    switch (result) {
    case kNoTrackingResult:
        return "";
    case kTrackingResultUninitialized:
        return "not started";
    case kTrackingResultCalibratingInProgress:
        return "calibrating";
    case kTrackingResultCalibratingOutOfRange:
        return "calibrating, out of range";
    case kTrackingResultRunningOk:
        return "no pose though running";
    case kTrackingResultRunningOutOfRange:
        return "out of range";
    case kTrackingResultFallbackRotationOnly:
        return "rotation only (no base station in view)";
    default:
        break;
    }
    return "result " + std::to_string(result);
}

bool isOutOfRange(std::int32_t result)
{
    return result == kTrackingResultCalibratingOutOfRange ||
           result == kTrackingResultRunningOutOfRange;
}

std::string countedResultWords(const std::vector<std::int32_t>& results)
{
    // A searched vector rather than a map, because the order first seen is the order shown.
    std::vector<std::pair<std::int32_t, std::size_t>> counts;
    for (const std::int32_t result : results) {
        // This result has no words, so counting it would leave a bare comma in the text.
        if (result == kNoTrackingResult)
            continue;
        bool found = false;
        for (auto& [known, count] : counts)
            if (known == result) {
                ++count;
                found = true;
            }
        if (!found)
            counts.emplace_back(result, 1);
    }
    // Two out-of-range results with a calibrating one between them give "out of range ×2,
    // calibrating"; a count of one is not written.
    std::string text;
    for (const auto& [result, count] : counts)
        text += (text.empty() ? "" : ", ") + trackingResultWords(result) +
                (count > 1 ? " \xC3\x97" + std::to_string(count) : std::string());
    return text;
}

std::string formatBattery(float level)
{
    if (level < 0)
        return "?";
    // The level is a fraction of 1. Rounding comes before the cast, which alone would cut 0.186 to
    // 18 instead of 19.
    return std::to_string(static_cast<int>(std::lround(level * 100.0f))) + " %";
}
