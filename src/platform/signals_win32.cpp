#include "platform/signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace {

// The console runs the handler on a thread of its own, while the main thread may be inside a
// cycle; the atomic is what the two share.
std::atomic<int> gInterruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

// Manual-reset: once the handler sets it, it stays set, so a wait that starts after the signal
// still returns at once.
HANDLE gWake = nullptr;

} // namespace

void onInterrupt(int signalNumber)
{
    // The C runtime puts the default action back before each call; ours goes back at once, so a
    // second Ctrl+C during the shutdown is ignored rather than killing the process before the
    // zero datagram is out.
    std::signal(signalNumber, onInterrupt);
    int none = 0;
    // Only the first signal counts. The handler only records it: the main thread shuts down at
    // its next check, because VR_Shutdown unloads the runtime under any query still running.
    if (gInterruptSignal.compare_exchange_strong(none, signalNumber) && gWake != nullptr)
        SetEvent(gWake);
}

void installInterruptHandlers()
{
    // Without the event (out of handles) the sleep below cannot be woken early: it waits out
    // the interval, and the shutdown follows at the next check.
    gWake = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    std::signal(SIGINT, onInterrupt);
    std::signal(SIGBREAK, onInterrupt);
}

int interruptSignal()
{
    return gInterruptSignal.load(std::memory_order_acquire);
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
