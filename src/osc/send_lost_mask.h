#pragma once

#include "osc/lost_mask_datagram.h"

#include <cstdint>

/// Where the avatar application listens.
constexpr const char* kDestinationAddress = "127.0.0.1";
constexpr std::uint16_t kDestinationPort = 9000;

/// Sends `mask` as one datagram to kDestinationAddress:kDestinationPort, on a socket opened and
/// closed for this one send. A socket that cannot be had is reported on standard error; a send
/// that fails is not reported (the next cycle sends the current mask again).
void sendLostMask(LostMask mask);

/// Sends the twelve per-slot Bool parameters for `mask`, each its own datagram, on one socket
/// kept for the run. A failed send closes it; the next call opens a new one. Socket faults are
/// reported as sendLostMask reports them.
void sendSlotParams(LostMask mask);

/// Builds the datagrams of sendEndDatagramsAtOnce, so that it only has to send them.
void prepareEndDatagrams();

/// The zero datagram, then with `slotParams` the twelve false slot parameters, on a socket of
/// its own, with nothing but async-signal-safe calls: for an end that cannot wait for the main
/// thread. Failures are not reported.
void sendEndDatagramsAtOnce(bool slotParams);
