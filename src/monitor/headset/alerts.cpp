#include "monitor/headset/alerts.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr LostMask kHands = (LostMask{1} << LeftHand) | (LostMask{1} << RightHand);

/// The slots' names joined by ", " in the slots' order, then `what`.
std::size_t formatSlots(LostMask slots, const char* what, char* text, std::size_t size)
{
    std::size_t length = 0;
    auto append = [&](std::string_view piece) {
        for (char c : piece)
            if (length + 1 < size)
                text[length++] = c;
    };
    bool first = true;
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot) {
        if (((slots >> slot) & 1u) == 0)
            continue;
        if (!first)
            append(", ");
        append(bodySlotName(slot));
        first = false;
    }
    append(what);
    if (size > 0)
        text[length] = '\0';
    return length;
}

BodySlot firstSlot(LostMask slots)
{
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot)
        if (((slots >> slot) & 1u) != 0)
            return slot;
    return kBodySlotCount;
}

} // namespace

SlotAlerts noteSlotAlerts(LossWatch& watch, LostMask lostLines, LostMask trackingLines,
                          LostMask lost, std::chrono::steady_clock::time_point now)
{
    SlotAlerts alerts;
    lostLines &= ~kHands;
    // Tracking again: a device of the slot said so and none of it is lost any more (a slot
    // shared by a tracked and a lost device says both every cycle, and stays lost).
    const LostMask tracking = trackingLines & ~lost;
    alerts.back = watch.alerted & tracking;
    watch.alerted &= ~tracking;
    // A loss without a break: every cycle since its "LOST !" finds the slot lost.
    watch.pending &= lost;
    const LostMask starting = lostLines & lost & ~watch.pending & ~watch.alerted;
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot) {
        const LostMask bit = LostMask{1} << slot;
        if ((starting & bit) != 0) {
            watch.since[slot] = now;
            watch.pending |= bit;
        } else if ((watch.pending & bit) != 0 && now - watch.since[slot] >= kLostAlertDelay) {
            alerts.lost |= bit;
        }
    }
    watch.pending &= ~alerts.lost;
    watch.alerted |= alerts.lost;
    return alerts;
}

std::uint8_t alertSides(const Alert& alert)
{
    std::uint8_t sides = 0;
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot) {
        if (((alert.slots >> slot) & 1u) == 0)
            continue;
        const std::string_view name = bodySlotName(slot);
        if (alert.kind == AlertKind::SwitchedOff && alert.handController)
            // The hand that is gone cannot feel it: the other one does.
            sides |= slot == RightHand ? kLeftHandSide : kRightHandSide;
        else if (name.compare(0, 4, "Left") == 0)
            sides |= kLeftHandSide;
        else if (name.compare(0, 5, "Right") == 0)
            sides |= kRightHandSide;
        else
            sides |= kLeftHandSide | kRightHandSide;
    }
    return sides;
}

std::size_t formatAlertText(const Alert& alert, char* text, std::size_t size)
{
    char what[40];
    switch (alert.kind) {
    case AlertKind::Lost:
        return formatSlots(alert.slots, " lost", text, size);
    case AlertKind::Back:
        return formatSlots(alert.slots, " tracking again", text, size);
    case AlertKind::SwitchedOff:
        if (alert.percent >= 0)
            std::snprintf(what, sizeof what, " switched off (battery %d %%)", alert.percent);
        else
            std::snprintf(what, sizeof what, " switched off");
        break;
    case AlertKind::Battery:
        std::snprintf(what, sizeof what, " battery %d %%", alert.percent);
        break;
    }
    return formatSlots(LostMask{1} << firstSlot(alert.slots), what, text, size);
}
