#pragma once

#include <cstdint>

/// The interrupt handler: records the first signal that arrives and wakes a sleeping cycle.
/// Everything else about stopping happens on the main thread.
void onInterrupt(int signalNumber);

/// Installs onInterrupt for the console's interrupt and break signals (SIGINT and SIGBREAK;
/// SIGTERM where there is no SIGBREAK).
void installInterruptHandlers();

/// The number of the first signal recorded, or 0 while none has arrived.
int interruptSignal();

/// Waits at least `milliseconds` on a monotonic clock, returning early only once a signal has
/// been recorded.
void sleepUnlessInterrupted(std::uint32_t milliseconds);

/// One wait of the platform's own of at most `timeoutMs` (0 to INT_MAX) that the handler's
/// wake-up ends early, even when the signal came just before the wait began.
void waitForWake(int timeoutMs);
