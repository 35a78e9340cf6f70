#include "monitor/headset/headset.h"

#include "console_output.h"
#include "monitor/headset/alerts.h"
#include "monitor/cycle/battery_watch.h"
#include "monitor/headset/haptics.h"
#include "monitor/cycle/runtime_calls.h"

namespace {

bool gHaptics = false;
bool gNotify = false;

LossWatch gLosses;
// This cycle's news: the slots' lines, and the devices' own alerts in the order of their lines.
LostMask gLostLines = 0;
LostMask gTrackingLines = 0;
Alert gDeviceAlerts[2 * vr::k_unMaxTrackedDeviceCount];
std::size_t gDeviceAlertCount = 0;
/// The longest text a notification holds, with its NUL.
char gText[vr::k_unNotificationTextMaxSize];

void addDeviceAlert(const Alert& alert)
{
    if (gDeviceAlertCount < std::size(gDeviceAlerts))
        gDeviceAlerts[gDeviceAlertCount++] = alert;
}

void bring(const Alert& alert)
{
    if (gNotify) {
        formatAlertText(alert, gText, sizeof gText);
        createNotification(gText);
    }
    if (!gHaptics || alert.kind == AlertKind::Back)
        return;
    const std::uint8_t sides = alertSides(alert);
    for (std::uint64_t controllers = gHeadsetSighting.controllers & gHeadsetSighting.connected;
         controllers != 0; controllers &= controllers - 1) {
        const auto index = static_cast<vr::TrackedDeviceIndex_t>(__builtin_ctzll(controllers));
        const BodySlot hand = gHeadsetSighting.slots[index];
        if ((hand == LeftHand && (sides & kLeftHandSide) != 0) ||
            (hand == RightHand && (sides & kRightHandSide) != 0))
            startHapticPattern(index, alert.kind);
    }
}

} // namespace

HeadsetSighting gHeadsetSighting;

void prepareHeadsetAlerts(bool haptics, bool notify)
{
    gHaptics = haptics;
    if (!notify)
        return;
    const int error = createNotificationOverlay();
    if (error != 0) {
        printConsole(ConsoleStream::Error,
                     "trackwatch: no notifications in the headset (overlay error %d)\n", error);
        return;
    }
    gNotify = true;
}

void noteHeadsetDeviceGone(vr::TrackedDeviceIndex_t index)
{
    const std::uint64_t bit = std::uint64_t{1} << index;
    Alert alert;
    alert.kind = AlertKind::SwitchedOff;
    alert.slots = LostMask{1} << gHeadsetSighting.slots[index];
    alert.index = index;
    alert.handController = (gHeadsetSighting.controllers & bit) != 0;
    alert.percent = lastBatteryPercent(index);
    addDeviceAlert(alert);
    gHeadsetSighting.connected &= ~bit;
    gHeadsetSighting.controllers &= ~bit;
}

void noteHeadsetTransition(BodySlot slot, Transition transition)
{
    if (transition == Transition::Lost)
        gLostLines |= LostMask{1} << slot;
    else if (transition == Transition::Tracking)
        gTrackingLines |= LostMask{1} << slot;
}

void noteHeadsetBatteryWarning(vr::TrackedDeviceIndex_t index, BodySlot slot, int percent)
{
    Alert alert;
    alert.kind = AlertKind::Battery;
    alert.slots = LostMask{1} << slot;
    alert.index = index;
    alert.percent = percent;
    addDeviceAlert(alert);
}

void bringAlertsIntoHeadset(LostMask lost, const CycleMoment& moment)
{
    if (gHaptics)
        keepHapticControllersConnected(gHeadsetSighting.controllers & gHeadsetSighting.connected);
    const SlotAlerts slots = noteSlotAlerts(gLosses, gLostLines, gTrackingLines, lost, moment.steady);
    gLostLines = 0;
    gTrackingLines = 0;
    // A quiet cycle ends here.
    if (gDeviceAlertCount == 0 && slots.lost == 0 && slots.back == 0)
        return;
    for (std::size_t i = 0; i < gDeviceAlertCount; ++i)
        bring(gDeviceAlerts[i]);
    gDeviceAlertCount = 0;
    if (slots.lost != 0) {
        Alert alert;
        alert.kind = AlertKind::Lost;
        alert.slots = slots.lost;
        bring(alert);
    }
    if (slots.back != 0) {
        Alert alert;
        alert.kind = AlertKind::Back;
        alert.slots = slots.back;
        bring(alert);
    }
}
