/*
 * Polls for a pending signal and, once there is one, runs the shutdown steps without returning to
 * the caller.
 */
#include "interrupt.h"

#include "osc/send_lost_mask.h"
#include "platform/signals.h"

#include <openvr.h>

#include <cstdio>
#include <cstdlib>

void shutDownAfterInterrupt(int signalNumber)
{
    std::printf("Interrupt signal (%d) received.\n", signalNumber);
    vr::VR_Shutdown();
    sendLostMask(0);
    std::exit(0);
}

void stopIfInterrupted()
{
    // Zero means no signal has arrived.
    if (const int signalNumber = interruptSignal())
        shutDownAfterInterrupt(signalNumber);
}
