#pragma once

#include "classify.h"
#include "local_time.h"
#include "monitor/cycle/cycle_devices.h"
#include "monitor/cycle/transition_log.h"
#include "monitor/headset/alerts.h"
#include "osc/lost_mask_datagram.h"

#include <openvr.h>

#include <cstdint>
#include <string_view>

// --haptics and --notify: each cycle's alerts (alerts.h) felt on the hand controllers and read
// as the runtime's notifications. The cycle tells this what it saw; after its sends, the alerts
// go out. Without either word nothing here is called.

/// Readies what the words ask for, before the first poll: with `notify` the overlay the
/// notifications come from; when it cannot be had, one line on standard error and no
/// notifications.
void prepareHeadsetAlerts(bool haptics, bool notify);

/// The alert of a device gone this cycle (isGone): its slot, whether it was a hand controller
/// and its last battery level, as the table kept them from when it was last watched.
Alert switchedOffAlert(const CycleDevices& devices, vr::TrackedDeviceIndex_t index);

/// The watched hand controllers, a bit per index, in whose hands `alert` is felt.
std::uint64_t hapticControllersFor(const CycleDevices& devices, const Alert& alert);

/// An index the cycle watches or watched the cycle before (isWatchedOrGone), with its console
/// line of this cycle (if any) and its "battery N %" warning's N (-1 for none).
void noteHeadsetDevice(const CycleDevices& devices, vr::TrackedDeviceIndex_t index,
                       Transition transition, int batteryWarningPercent);


/// The cycle's alerts, from what it noted and its lost mask, felt and read in the headset.
void bringAlertsIntoHeadset(const CycleDevices& devices, LostMask lost, const CycleMoment& moment);

/// With --notify, one notification of `text` (cut to what a notification holds); from the
/// thread that makes the runtime's calls.
void notifyInHeadset(std::string_view text);
