#pragma once

#include "classify.h"
#include "local_time.h"
#include "monitor/cycle/transition_log.h"
#include "osc/lost_mask_datagram.h"

#include <openvr.h>

#include <cstdint>

// --haptics and --notify: each cycle's alerts (alerts.h) felt on the hand controllers and read
// as the runtime's notifications. The cycle tells this what it saw; after its sends, the alerts
// go out. Without either word nothing here is called.

/// Readies what the words ask for, before the first poll: with `notify` the overlay the
/// notifications come from; when it cannot be had, one line on standard error and no
/// notifications.
void prepareHeadsetAlerts(bool haptics, bool notify);

/// What the cycle saw, for the alerts; the cycle tests the bit inline, as the battery watch's.
struct HeadsetSighting {
    std::uint64_t connected = 0;   ///< bit i while index i is a connected controller or tracker
    std::uint64_t controllers = 0; ///< those of class Controller
    BodySlot slots[64]{};
};
extern HeadsetSighting gHeadsetSighting;

/// A connected controller or tracker of this cycle.
inline void noteHeadsetDeviceSeen(vr::TrackedDeviceIndex_t index,
                                  vr::ETrackedDeviceClass deviceClass, BodySlot slot)
{
    if (index >= 64)
        return;
    const std::uint64_t bit = std::uint64_t{1} << index;
    gHeadsetSighting.connected |= bit;
    if (deviceClass == vr::TrackedDeviceClass_Controller)
        gHeadsetSighting.controllers |= bit;
    else
        gHeadsetSighting.controllers &= ~bit;
    gHeadsetSighting.slots[index] = slot;
}

/// A device that was connected is switched off (or no longer a controller or tracker).
void noteHeadsetDeviceGone(vr::TrackedDeviceIndex_t index);

/// An index this cycle skipped.
inline void noteHeadsetDeviceAbsent(vr::TrackedDeviceIndex_t index)
{
    if (index < 64 && ((gHeadsetSighting.connected >> index) & 1u) != 0)
        noteHeadsetDeviceGone(index);
}

/// The slot's console line of this cycle, if any.
void noteHeadsetTransition(BodySlot slot, Transition transition);

/// A "battery N %" warning line of this cycle.
void noteHeadsetBatteryWarning(vr::TrackedDeviceIndex_t index, BodySlot slot, int percent);

/// The cycle's alerts, from what it noted and its lost mask, felt and read in the headset.
void bringAlertsIntoHeadset(LostMask lost, const CycleMoment& moment);
