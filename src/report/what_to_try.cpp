/*
 * Turns a session's summary into advice, each piece a sentence or two with the devices it
 * concerns. One pass over the listed devices sorts their losses and switch-offs by cause, and
 * joint losses follow from the summary. Devices that share a slot are then paired by a sweep over
 * the times they were present, and a pair is reported when one was lost for long enough while the
 * other tracked. Avatar readings and the missing notes add theirs last. Stretches are compared as
 * half-open ranges in time order, and the overlap arithmetic depends on that order.
 */
#include "what_to_try.h"

#include "missing_notes.h"

#include "result_words.h"
#include "text_escape.h"

#include <algorithm>
#include <utility>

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

// Gives one level per switch-off, repeats included, so a device that went off twice shows up
// twice.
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
    // Each list is in order by itself, but their stretches alternate in time, so they are sorted
    // into the single sequence overlapMs needs. Degraded stretches are left out because the device
    // is still tracking in them.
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
    // For a loss from 1000 to 5000 and others from 0 to 2000 and 4000 to 6000, the inner loop adds
    // 1000 twice and the result is 2000.
    std::int64_t total = 0;
    std::size_t j = 0;
    for (const Span& span : lost) {
        // Stretches that ended before this loss cannot touch a later one either, so j never moves
        // back. The inner loop has its own index because a long stretch may reach into the next
        // loss as well.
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
    // Takes the time lost and subtracts the part in which the other device was not tracking
    // either. If one is lost for 10 s and the other is off for 4 s of them, 6 s remain; two
    // devices lost over the same stretch add nothing.
    const auto lostWhileTracked = [](const DeviceHistory& lost, const DeviceHistory& other) {
        std::int64_t total = 0;
        for (const Span& span : lost.lost)
            total += span.endMs - span.startMs;
        return total - overlapMs(lost.lost, notTracking(other));
    };
    return lostWhileTracked(a, b) + lostWhileTracked(b, a);
}

/// From a device's first line to the line of the device that took its index after it (or the
/// session's end): two devices can only be apart while both are there.
struct Presence {
    // Equal ends, as in the defaults, mean a device that was never there.
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
};

std::vector<Presence> presences(const RecordSession& session, std::int64_t lengthMs)
{
    // 0 is a valid first moment, so -1 marks a device that has had no line yet. The end stays at
    // the session's length unless another device takes the index.
    std::vector<Presence> found(session.devices.size(), Presence{-1, lengthMs});
    for (const StateChange& change : session.changes) {
        Presence& presence = found[change.device];
        // Unseen in a change means that the index passed to another device, which ends the
        // presence. The first other state begins it, and later ones leave the start alone.
        if (change.state == DeviceState::Unseen)
            presence.toMs = change.tMs;
        else if (presence.fromMs < 0)
            presence.fromMs = change.tMs;
    }
    for (Presence& presence : found)
        if (presence.fromMs < 0)
            presence = Presence{};
    return found;
}

/// The pairs of devices (as positions in the drawing's order, the first one first) that share
/// a slot and are there at the same time, in the drawing's order. A record whose index keeps
/// changing serial holds many devices per slot, but only the few at other indexes overlap in
/// time, so a sweep over the ones present keeps this near the number of devices.
std::vector<std::pair<std::size_t, std::size_t>> overlappingSlotPairs(const SessionReport& report)
{
    const RecordSession& session = *report.session;
    const std::vector<Presence> presence = presences(session, report.summary.lengthMs);
    // Positions in the drawing are sorted here, not device numbers, because the pairs are returned
    // as positions. Ordering by slot and then by arrival brings a slot's devices together in the
    // order the sweep needs, and the position settles ties.
    std::vector<std::size_t> bySlot(report.deviceOrder.size());
    for (std::size_t i = 0; i < bySlot.size(); ++i)
        bySlot[i] = i;
    const auto deviceAt = [&](std::size_t position) { return report.deviceOrder[position]; };
    std::sort(bySlot.begin(), bySlot.end(), [&](std::size_t a, std::size_t b) {
        const RecordDevice& first = session.devices[deviceAt(a)];
        const RecordDevice& second = session.devices[deviceAt(b)];
        if (first.slot != second.slot)
            return first.slot < second.slot;
        const std::int64_t fromA = presence[deviceAt(a)].fromMs;
        const std::int64_t fromB = presence[deviceAt(b)].fromMs;
        return fromA != fromB ? fromA < fromB : a < b;
    });
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::vector<std::size_t> present;
    for (std::size_t k = 0; k < bySlot.size(); ++k) {
        const std::size_t position = bySlot[k];
        const RecordDevice& device = session.devices[deviceAt(position)];
        // Devices of the previous slot must not pair with those of this one.
        if (k > 0 && session.devices[deviceAt(bySlot[k - 1])].slot != device.slot)
            present.clear();
        const Presence& here = presence[deviceAt(position)];
        // Arrivals come in time order, so a device gone by now is gone for the rest of the slot
        // too. The end is excluded: a device replaced at 5000 does not pair with its successor
        // that starts at 5000.
        present.erase(std::remove_if(present.begin(), present.end(),
                                     [&](std::size_t other) {
                                         return presence[deviceAt(other)].toMs <= here.fromMs;
                                     }),
                      present.end());
        // The device that arrived first may be drawn second, so min and max restore the drawing's
        // order within the pair.
        for (const std::size_t other : present)
            pairs.emplace_back(std::min(other, position), std::max(other, position));
        if (here.toMs > here.fromMs)
            present.push_back(position);
    }
    // The sweep finds pairs by slot name and arrival; sorting puts them in the order of the
    // drawing's rows.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

/// A tracker in the left hand's slot only because its type names no body part.
bool isTrackerWithoutRole(const RecordDevice& device)
{
    return device.slot == "LeftHand" && device.type.find("tracker") != std::string::npos;
}

bool fedByBattery(const std::string& name)
{
    const std::string end = "Battery";
    // The length is tested first because for a shorter name the subtraction would wrap around and
    // compare would throw std::out_of_range.
    return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The checks are independent, so one avatar can give several suggestions. Their device lists are
// empty because they concern the avatar and no device.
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
    // The names are split by the option that makes trackwatch send them, so each suggestion names
    // a single option to add.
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

// Keeps the last reading of each avatar id, at the place where the id first appeared: readings A,
// B, A give the second A and then B. The pointers lead into session.avatars, so the session has to
// outlive the result and that vector must not change meanwhile.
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

// Joins with commas and a final "and": one name stands alone, three read as A, B and C, and an
// empty list gives an empty text.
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

// Suggestions come in a fixed order: range, flat batteries, charged switch-offs, joint losses,
// shared slots, avatars, missing notes. Losses and switch-offs are counted over deviceOrder only,
// so devices left out of the drawing do not add to them.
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
        // A device that went off flat once and charged another time belongs in both lists. The
        // flags enter it once in each, however many switch-offs it had.
        bool isFlat = false, isCharged = false;
        for (const float level : history.offLevels) {
            // An unknown level is -1, which would pass the flat test below and blame the battery
            // without a reading.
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
        // Flags by device number name a device once even if it was in several moments, and the
        // walk over deviceOrder then gives the names in the drawing's order.
        std::vector<bool> inOne(session.devices.size(), false);
        for (const LostTogether& moment : summary.lostTogether)
            for (const LostTogether::Start& start : moment.starts)
                inOne[start.device] = true;
        std::vector<std::uint32_t> together;
        for (const std::uint32_t device : report.deviceOrder)
            if (inOne[device])
                together.push_back(device);
        suggestions.push_back(
            {namesOf(session, together) + " were lost together " +
                 times(summary.lostTogether.size()) +
                 ": look at what they share, a base station (hidden, knocked, in sunlight) or the "
                 "radio dongle they are paired with.",
             together});
    }

    // Devices of one slot share its state: while one is tracked and the other lost, the
    // avatar shows the slot lost and the console writes both lines every poll.
    for (const auto& [i, j] : overlappingSlotPairs(report)) {
        // The pair holds positions in the drawing, while the session and the summary are indexed
        // by device number.
        const std::uint32_t a = report.deviceOrder[i], b = report.deviceOrder[j];
        const RecordDevice& first = session.devices[a];
        const RecordDevice& second = session.devices[b];
        // Both directions are added before the comparison, so 3 s one way and 2 s the other count
        // as 5 s.
        const std::int64_t apart = apartMs(summary.devices[a], summary.devices[b]);
        if (apart < kSharedSlotApartMs)
            continue;
        const std::string apartText =
            ": for " + formatDuration(apart) + " one was tracking while the other was lost, "
            "so the avatar showed " + shownText(first.slot) + " lost and the console repeated both "
            "lines every poll. ";
        // Both devices have the same slot, so the type alone decides between them. If both types
        // qualify, the one drawn later is named as needing a role.
        const RecordDevice* roleless = isTrackerWithoutRole(second) ? &second
                                       : isTrackerWithoutRole(first) ? &first
                                                                     : nullptr;
        if (roleless) {
            const RecordDevice& other = roleless == &first ? second : first;
            suggestions.push_back(
                {deviceShortName(*roleless) + " (" + shownText(roleless->type) +
                     ", a type that names no body part) shares the LeftHand slot with " +
                     deviceShortName(other) + apartText + "Give " +
                     deviceShortName(*roleless) + " a role in SteamVR's tracker settings.",
                 {a, b}});
        } else {
            suggestions.push_back({namesOf(session, {a, b}) + " share the " + shownText(first.slot) +
                                       " slot" + apartText +
                                       "Switch off the spare one, or give it another role "
                                       "in SteamVR's tracker settings.",
                                   {a, b}});
        }
    }

    // Only the last reading per avatar is used, so a problem that was gone by then gives no
    // suggestion.
    for (const AvatarReading* avatar : sessionAvatars(session))
        addAvatarSuggestions(*avatar, suggestions);
    addMissingSuggestions(session, suggestions);
    return suggestions;
}
