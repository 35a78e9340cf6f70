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
