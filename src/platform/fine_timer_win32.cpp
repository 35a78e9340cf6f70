#include "platform/fine_timer.h"

#include <windows.h>

#include <timeapi.h>

// timeBeginPeriod raises the tick for the whole system (on Windows 10 2004 and later for this
// process only), so it is held only while a pattern plays, each begin with its end.

void beginFineTimer()
{
    timeBeginPeriod(1);
}

void endFineTimer()
{
    timeEndPeriod(1);
}
