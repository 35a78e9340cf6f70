#pragma once

#include "osc/battery_datagram.h"
#include "osc/lost_mask_datagram.h"
#include "osc/osc_destination.h"

/// Where every datagram goes from now on: kDefaultOscDestination unless this is called, once,
/// before the first send.
void setOscDestination(const OscDestination& destination);

/// Sends `mask` as one datagram on a socket opened and closed for this one send. Sockets that
/// will not start or cannot be had are reported on standard error; a send that fails is not
/// reported (the next cycle sends the current mask again).
void sendLostMask(LostMask mask);

/// Sends the twelve per-slot Bool parameters for `mask`, each its own datagram, on one socket
/// kept for the run. A failed send closes it; the next call opens a new one. Socket faults are
/// reported as sendLostMask reports them.
void sendSlotParams(LostMask mask);

/// Sends a Float for each slot with a level, then LowBattery, each its own datagram, in one go
/// on one socket kept for the run, as sendSlotParams does.
void sendBatteryParams(const BatteryParams& params);

/// LowBattery false, for the orderly end, on a socket opened for this one send.
void sendLowBatteryOff();

/// Builds what sendEndDatagramsAtOnce sends and opens the socket it sends on, so that an end
/// from a signal handler or a thread that cannot wait starts no sockets and loads nothing.
/// Called before any handler is installed.
void prepareEndDatagrams();

/// The zero datagram, then with `slotParams` the twelve false slot parameters, then with
/// `battery` LowBattery false, on the socket prepareEndDatagrams opened, with nothing but
/// async-signal-safe calls. Failures are not reported.
void sendEndDatagramsAtOnce(bool slotParams, bool battery);

/// True when prepareEndDatagrams got its socket: every end can then send on it, and none needs
/// to start sockets (WSAStartup) or open one while the process is ending.
bool endDatagramsReady();
