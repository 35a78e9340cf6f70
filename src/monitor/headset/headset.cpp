/*
 * Collects what a cycle saw of its devices and turns it into notifications and buzz patterns.
 * noteHeadsetDevice calls nothing of the runtime's: it adds to two slot masks and an array of
 * alerts. bringAlertsIntoHeadset then empties all three, with the devices' own alerts going out
 * before the slots' lost and back ones. Both outputs pass through bring, which heeds the two flags
 * that prepareHeadsetAlerts sets. The state is plain globals without a lock, so these calls belong
 * on one thread.
 */
#include "monitor/headset/headset.h"

#include "console_output.h"
#include "monitor/cycle/battery_watch.h"
#include "monitor/headset/haptics.h"
#include "monitor/cycle/runtime_calls.h"

#include <algorithm>
#include <cstring>

namespace {

bool gHaptics = false;
bool gNotify = false;

LossWatch gLosses;
// This cycle's news: the slots' lines, and the devices' own alerts in the order of their lines.
LostMask gLostLines = 0;
LostMask gTrackingLines = 0;
// One noteHeadsetDevice call adds at most one alert, a switched-off or a battery one, so this
// holds two calls for each index. addDeviceAlert drops whatever comes beyond that.
Alert gDeviceAlerts[2 * vr::k_unMaxTrackedDeviceCount];
std::size_t gDeviceAlertCount = 0;
/// The longest text a notification holds, with its NUL.
char gText[vr::k_unNotificationTextMaxSize];

void addDeviceAlert(const Alert& alert)
{
    if (gDeviceAlertCount < std::size(gDeviceAlerts))
        gDeviceAlerts[gDeviceAlertCount++] = alert;
}

// The text goes out before the buzz. A Back alert is read but not felt, so it stops after the
// notification.
void bring(const CycleDevices& devices, const Alert& alert)
{
    if (gNotify) {
        formatAlertText(alert, gText, sizeof gText);
        createNotification(gText);
    }
    if (!gHaptics || alert.kind == AlertKind::Back)
        return;
    // Clearing the lowest set bit steps through the controllers: 0b1010 gives index 1, then 3. The
    // test for zero must come first, as __builtin_ctzll(0) is undefined.
    for (std::uint64_t controllers = hapticControllersFor(devices, alert); controllers != 0;
         controllers &= controllers - 1)
        startHapticPattern(static_cast<vr::TrackedDeviceIndex_t>(__builtin_ctzll(controllers)),
                           alert.kind);
}

} // namespace

void prepareHeadsetAlerts(bool haptics, bool notify)
{
    gHaptics = haptics;
    if (!notify)
        return;
    // On an error gNotify stays false, so bring and notifyInHeadset skip notifications while the
    // buzzes set above still work.
    const int error = createNotificationOverlay();
    if (error != 0) {
        printConsole(ConsoleStream::Error,
                     "trackwatch: no notifications in the headset (overlay error %d)\n", error);
        return;
    }
    gNotify = true;
}

Alert switchedOffAlert(const CycleDevices& devices, vr::TrackedDeviceIndex_t index)
{
    Alert alert;
    alert.kind = AlertKind::SwitchedOff;
    alert.slots = LostMask{1} << devices.slots[index];
    alert.index = index;
    alert.handController = isControllerClass(devices, index);
    alert.percent = lastBatteryPercent(devices, index);
    return alert;
}

std::uint64_t hapticControllersFor(const CycleDevices& devices, const Alert& alert)
{
    const std::uint8_t sides = alertSides(alert);
    std::uint64_t felt = 0;
    for (std::uint64_t controllers = devices.controllers & devices.watched; controllers != 0;
         controllers &= controllers - 1) {
        const auto index = static_cast<vr::TrackedDeviceIndex_t>(__builtin_ctzll(controllers));
        const BodySlot hand = devices.slots[index];
        if ((hand == LeftHand && (sides & kLeftHandSide) != 0) ||
            (hand == RightHand && (sides & kRightHandSide) != 0))
            felt |= std::uint64_t{1} << index;
    }
    return felt;
}

void noteHeadsetDevice(const CycleDevices& devices, vr::TrackedDeviceIndex_t index,
                       Transition transition, int batteryWarningPercent)
{
    if (index >= kCycleDeviceCount)
        return;
    // A device no longer watched yields at most its switched-off alert; its transition and battery
    // warning are left out.
    if (!isWatched(devices, index)) {
        if (wasWatched(devices, index))
            addDeviceAlert(switchedOffAlert(devices, index));
        return;
    }
    const BodySlot slot = devices.slots[index];
    if (transition == Transition::Lost)
        gLostLines |= LostMask{1} << slot;
    else if (transition == Transition::Tracking)
        gTrackingLines |= LostMask{1} << slot;
    // Zero percent is a real warning; only a negative number means none.
    if (batteryWarningPercent >= 0) {
        Alert alert;
        alert.kind = AlertKind::Battery;
        alert.slots = LostMask{1} << slot;
        alert.index = index;
        alert.percent = batteryWarningPercent;
        addDeviceAlert(alert);
    }
}

void bringAlertsIntoHeadset(const CycleDevices& devices, LostMask lost, const CycleMoment& moment)
{
    if (gHaptics)
        keepHapticControllersConnected(devices.controllers & devices.watched);
    // Runs in quiet cycles too, so gLosses gets each cycle's lost mask and time. The line masks
    // are cleared before the early return below, or one cycle's lines would count again in the
    // next.
    const SlotAlerts slots = noteSlotAlerts(gLosses, gLostLines, gTrackingLines, lost, moment.steady);
    gLostLines = 0;
    gTrackingLines = 0;
    // A quiet cycle ends here.
    if (gDeviceAlertCount == 0 && slots.lost == 0 && slots.back == 0)
        return;
    for (std::size_t i = 0; i < gDeviceAlertCount; ++i)
        bring(devices, gDeviceAlerts[i]);
    gDeviceAlertCount = 0;
    if (slots.lost != 0) {
        Alert alert;
        alert.kind = AlertKind::Lost;
        alert.slots = slots.lost;
        bring(devices, alert);
    }
    if (slots.back != 0) {
        Alert alert;
        alert.kind = AlertKind::Back;
        alert.slots = slots.back;
        bring(devices, alert);
    }
}

void notifyInHeadset(std::string_view text)
{
    if (!gNotify)
        return;
    // One byte is kept for the NUL; memcpy adds none, and a string_view need not end in one.
    const std::size_t length = std::min(text.size(), sizeof gText - 1);
    std::memcpy(gText, text.data(), length);
    gText[length] = '\0';
    createNotification(gText);
}
