#pragma once

// The system timer's resolution for short waits. Windows wakes a wait on its timer tick, 15.6 ms
// by default, too coarse for pulses 5 ms apart; a finer tick costs the whole system power, so
// it is asked for only while it is needed. Elsewhere waits are fine already and these do nothing.

/// From now on waits wake within about a millisecond.
void beginFineTimer();

/// The system's own timer again.
void endFineTimer();
