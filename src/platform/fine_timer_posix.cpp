#include "platform/fine_timer.h"

// poll() sleeps to the requested millisecond here, with no coarse tick to shorten.

void beginFineTimer() {}

void endFineTimer() {}
