#include "platform/signals.h"

#include "shutdown.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// Manual-reset: once set it stays set, so a wait that starts after the wake-up still returns
// at once.
HANDLE gWake = nullptr;
HANDLE gEndSent = nullptr;

void onEndSignal(int signalNumber)
{
    // The C runtime puts the default action back before each call; ours goes back at once, so a
    // later Ctrl+C reaches the shutdown's rules rather than killing the process before the zero
    // datagram is out.
    std::signal(signalNumber, onEndSignal);
    // The console runs this on a thread of its own while the main thread may be inside a cycle:
    // it only records the signal, and the main thread ends at its next check, because
    // VR_Shutdown unloads the runtime under any query still running.
    noteEndSignal(signalNumber);
}

} // namespace

void keepRunningWhenOutputCloses()
{
    // A write to a closed pipe fails on Windows without raising anything.
}

void installEndTriggers()
{
    // Without the event (out of handles) the sleep below cannot be woken early: it waits out
    // the interval, and the shutdown follows at the next check.
    gWake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    gEndSent = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    std::signal(SIGINT, onEndSignal);
    std::signal(SIGBREAK, onEndSignal);
}

void wakeMainThread()
{
    if (gWake != nullptr)
        SetEvent(gWake);
}

void waitForWake(int timeoutMs)
{
    // A timeout never reaches INFINITE (0xFFFFFFFF), which would make the longest interval
    // endless.
    const DWORD timeout = static_cast<DWORD>(timeoutMs);
    if (gWake != nullptr)
        WaitForSingleObject(gWake, timeout);
    else
        Sleep(timeout);
}

void announceEndSent()
{
    if (gEndSent != nullptr)
        SetEvent(gEndSent);
}

void writeInterruptNoticeAtOnce(int signalNumber)
{
    char notice[48];
    const int length = std::snprintf(notice, sizeof notice, "Interrupt signal (%d) received.\n",
                                     signalNumber);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), notice, static_cast<DWORD>(length), &written,
              nullptr);
}

void exitAtOnce(int status)
{
    _exit(status);
}
