#include "what_to_try.h"

#include "result_words.h"

#include <algorithm>

namespace {

/// "LeftFoot #5", "LeftFoot #5 and Chest #4", "LeftFoot #5, Chest #4 and Waist #3".
std::string namesOf(const RecordSession& session, const std::vector<std::uint32_t>& devices)
{
    std::string text;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (i > 0)
            text += i + 1 == devices.size() ? " and " : ", ";
        text += deviceShortName(session.devices[devices[i]]);
    }
    return text;
}

std::string times(std::size_t count)
{
    return count == 1 ? "once" : count == 2 ? "twice" : std::to_string(count) + " times";
}

std::string levels(const std::vector<float>& found)
{
    std::string text;
    for (const float level : found)
        text += (text.empty() ? "" : ", ") + formatBattery(level);
    return text;
}

} // namespace

std::vector<Suggestion> whatToTry(const SessionReport& report)
{
    const RecordSession& session = *report.session;
    const SessionSummary& summary = report.summary;
    std::vector<Suggestion> suggestions;

    std::vector<std::uint32_t> outOfRange, flat, charged;
    std::size_t outOfRangeLosses = 0;
    std::vector<float> flatLevels, chargedLevels;
    for (const std::uint32_t device : report.deviceOrder) {
        const DeviceHistory& history = summary.devices[device];
        const auto losses = std::count_if(history.lost.begin(), history.lost.end(),
                                          [](const Span& span) { return isOutOfRange(span.result); });
        if (losses > 0) {
            outOfRange.push_back(device);
            outOfRangeLosses += static_cast<std::size_t>(losses);
        }
        bool isFlat = false, isCharged = false;
        for (const float level : history.offLevels) {
            if (level < 0)
                continue;
            if (level <= kFlatBattery) {
                isFlat = true;
                flatLevels.push_back(level);
            } else {
                isCharged = true;
                chargedLevels.push_back(level);
            }
        }
        if (isFlat)
            flat.push_back(device);
        if (isCharged)
            charged.push_back(device);
    }

    if (!outOfRange.empty())
        suggestions.push_back(
            {"Keep the base stations in sight of " + namesOf(session, outOfRange) + ": " +
                 (outOfRange.size() == 1 ? "it" : "they") + " lost tracking out of range " +
                 times(outOfRangeLosses) +
                 ". Look for what comes between them: furniture, a wall's corner, your own body "
                 "in a pose; a base station higher up or turned further into the room helps.",
             outOfRange});
    if (!flat.empty())
        suggestions.push_back({"Charge " + namesOf(session, flat) + " before the next session: " +
                                   (flat.size() == 1 ? "it" : "they") + " switched off at " +
                                   levels(flatLevels) + ".",
                               flat});
    if (!charged.empty())
        suggestions.push_back(
            {namesOf(session, charged) + " switched off with charge left (" + levels(chargedLevels) +
                 "): move the radio dongle into view of the play space (on a USB extension, away "
                 "from the PC and other dongles), and check the tracker's sleep timeout in its "
                 "power settings.",
             charged});

    if (!summary.lostTogether.empty()) {
        std::vector<std::uint32_t> together;
        for (const std::uint32_t device : report.deviceOrder) {
            const bool inOne = std::any_of(
                summary.lostTogether.begin(), summary.lostTogether.end(), [&](const auto& moment) {
                    return std::any_of(moment.starts.begin(), moment.starts.end(),
                                       [&](const auto& start) { return start.device == device; });
                });
            if (inOne)
                together.push_back(device);
        }
        suggestions.push_back(
            {namesOf(session, together) + " were lost together " +
                 times(summary.lostTogether.size()) +
                 ": look at what they share, a base station (hidden, knocked, in sunlight) or the "
                 "radio dongle they are paired with.",
             together});
    }
    return suggestions;
}
