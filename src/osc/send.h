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

/// Builds the list of datagrams every end sends, in the order they go out: the zero, then with
/// `slotParams` the twelve false slot parameters, then with `battery` LowBattery false; and opens
/// the socket they go out on, so that an end from a signal handler or from a thread that cannot
/// wait starts no sockets and loads nothing. Called once, after setOscDestination and before
/// any handler is installed.
void prepareEndDatagrams(bool slotParams, bool battery);

/// Sends the prepared list on the prepared socket with nothing but sendto: no allocation, no
/// lock, so it is async-signal-safe. Failures are not reported; without the socket it sends
/// nothing.
void sendEndDatagramsAtOnce();

/// What of the prepared list no end has sent yet, as sendEndDatagramsAtOnce sends it: for a
/// crash, which may come in the middle of an end's sends. Async-signal-safe.
void sendEndDatagramsNotYetSent();

/// The prepared list for an end that can take its time: on the prepared socket, or without one
/// on a socket opened for it, whose trouble is reported as the cycle's sends report theirs.
void sendEndDatagrams();

/// True when prepareEndDatagrams got its socket: every end can then send on it, and none needs
/// to start sockets (WSAStartup) or open one while the process is ending.
bool endDatagramsReady();
