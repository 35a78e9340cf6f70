#include "what_to_try.h"

#include "missing_notes.h"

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

/// The stretches in which a device was not tracking (lost, off, not there yet), in order.
std::vector<Span> notTracking(const DeviceHistory& history)
{
    std::vector<Span> spans = history.lost;
    spans.insert(spans.end(), history.off.begin(), history.off.end());
    spans.insert(spans.end(), history.unseen.begin(), history.unseen.end());
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.startMs < b.startMs; });
    return spans;
}

/// The time `lost` (in order, apart) overlaps `others` (in order, apart).
std::int64_t overlapMs(const std::vector<Span>& lost, const std::vector<Span>& others)
{
    std::int64_t total = 0;
    std::size_t j = 0;
    for (const Span& span : lost) {
        while (j < others.size() && others[j].endMs <= span.startMs)
            ++j;
        for (std::size_t k = j; k < others.size() && others[k].startMs < span.endMs; ++k)
            total += std::min(span.endMs, others[k].endMs) - std::max(span.startMs, others[k].startMs);
    }
    return total;
}

/// How long one device was lost while the other was tracking, either way round.
std::int64_t apartMs(const DeviceHistory& a, const DeviceHistory& b)
{
    const auto lostWhileTracked = [](const DeviceHistory& lost, const DeviceHistory& other) {
        std::int64_t total = 0;
        for (const Span& span : lost.lost)
            total += span.endMs - span.startMs;
        return total - overlapMs(lost.lost, notTracking(other));
    };
    return lostWhileTracked(a, b) + lostWhileTracked(b, a);
}

/// A tracker in the left hand's slot only because its type names no body part.
bool isTrackerWithoutRole(const RecordDevice& device)
{
    return device.slot == "LeftHand" && device.type.find("tracker") != std::string::npos;
}

bool fedByBattery(const std::string& name)
{
    const std::string end = "Battery";
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

void addAvatarSuggestions(const AvatarReading& avatar, std::vector<Suggestion>& suggestions)
{
    const std::string about = "Avatar " + avatar.id;
    if (!avatar.wrongType.empty())
        suggestions.push_back(
            {about + ": " + listed(avatar.wrongType) +
                 (avatar.wrongType.size() == 1 ? " has" : " have") +
                 " another type than trackwatch sends; make OSClstrk an Int, the body parts and "
                 "LowBattery Bools and the batteries Floats.",
             {}});
    std::vector<std::string> slotNames, batteryNames;
    for (const std::string& name : avatar.needsWord)
        (fedByBattery(name) ? batteryNames : slotNames).push_back(name);
    if (!slotNames.empty())
        suggestions.push_back({about + " has " + listed(slotNames) +
                                   ", which trackwatch sends only with --slot-params: add it.",
                               {}});
    if (!batteryNames.empty())
        suggestions.push_back({about + " has " + listed(batteryNames) +
                                   ", which trackwatch sends only with --battery: add it.",
                               {}});
    if (!avatar.unknown.empty())
        suggestions.push_back({about + ": " + listed(avatar.unknown) +
                                   (avatar.unknown.size() == 1 ? " is not a parameter"
                                                               : " are not parameters") +
                                   " trackwatch sends; spell them as the avatar parameters "
                                   "guide does, letter case included.",
                               {}});
    if (!avatar.staleConfig.empty())
        suggestions.push_back({about + ": its stored OSC configuration lacks " +
                                   listed(avatar.staleConfig) +
                                   ", so the avatar application drops them; reset the avatar's "
                                   "OSC configuration in the application.",
                               {}});
    if (avatar.takes == 0)
        suggestions.push_back({about + " has none of the parameters trackwatch sends: add them "
                                       "to the avatar (the avatar parameters guide lists them).",
                               {}});
}

} // namespace

std::vector<const AvatarReading*> sessionAvatars(const RecordSession& session)
{
    std::vector<const AvatarReading*> avatars;
    for (const AvatarReading& avatar : session.avatars) {
        const auto same = std::find_if(avatars.begin(), avatars.end(),
                                       [&](const AvatarReading* a) { return a->id == avatar.id; });
        if (same == avatars.end())
            avatars.push_back(&avatar);
        else
            *same = &avatar;
    }
    return avatars;
}

std::string avatarTakesText(const AvatarReading& avatar)
{
    return "takes " + std::to_string(avatar.takes) + " of the " + std::to_string(avatar.sends) +
           " parameters trackwatch sends";
}

std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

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
        const auto losses =
            std::count_if(history.lost.begin(), history.lost.end(),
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
            {namesOf(session, charged) + " switched off with charge left (" +
                 levels(chargedLevels) + "): move the radio dongle into view of the play space (on a USB extension, away "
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

    // Devices of one slot share its state: while one is tracked and the other lost, the
    // avatar shows the slot lost and the console writes both lines every poll.
    for (std::size_t i = 0; i < report.deviceOrder.size(); ++i) {
        for (std::size_t j = i + 1; j < report.deviceOrder.size(); ++j) {
            const std::uint32_t a = report.deviceOrder[i], b = report.deviceOrder[j];
            const RecordDevice& first = session.devices[a];
            const RecordDevice& second = session.devices[b];
            if (first.slot != second.slot)
                continue;
            const std::int64_t apart = apartMs(summary.devices[a], summary.devices[b]);
            if (apart < kSharedSlotApartMs)
                continue;
            const std::string apartText =
                ": for " + formatDuration(apart) + " one was tracking while the other was lost, "
                "so the avatar showed " + first.slot + " lost and the console repeated both "
                "lines every poll. ";
            const RecordDevice* roleless = isTrackerWithoutRole(second) ? &second
                                           : isTrackerWithoutRole(first) ? &first
                                                                         : nullptr;
            if (roleless) {
                const RecordDevice& other = roleless == &first ? second : first;
                suggestions.push_back(
                    {deviceShortName(*roleless) + " (" + roleless->type +
                         ", a type that names no body part) shares the LeftHand slot with " +
                         deviceShortName(other) + apartText + "Give " +
                         deviceShortName(*roleless) + " a role in SteamVR's tracker settings.",
                     {a, b}});
            } else {
                suggestions.push_back({namesOf(session, {a, b}) + " share the " + first.slot +
                                           " slot" + apartText +
                                           "Switch off the spare one, or give it another role "
                                           "in SteamVR's tracker settings.",
                                       {a, b}});
            }
        }
    }

    for (const AvatarReading* avatar : sessionAvatars(session))
        addAvatarSuggestions(*avatar, suggestions);
    addMissingSuggestions(session, suggestions);
    return suggestions;
}
