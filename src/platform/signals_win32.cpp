#include "platform/signals.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <csignal>

namespace {

// The console runs the handler on a thread of its own, while the main thread may be inside a
// cycle; the atomic is what the two share.
std::atomic<int> gInterruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

// Manual-reset: once the handler sets it, it stays set, so a wait that starts after the signal
// still returns at once.
HANDLE gWake = nullptr;

// INFINITE (0xFFFFFFFF) is also a valid interval; a wait is never given that value, or the
// longest interval would never end.
constexpr DWORD kLongestWaitMs = 0x7FFFFFFF;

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

void sleepUnlessInterrupted(std::uint32_t milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);

    while (interruptSignal() == 0) {
        const Clock::duration left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return;
        // Round up, so the wait never ends before the deadline; a wait that returns early
        // anyway (timer granularity) goes round again.
        const auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        const DWORD timeoutMs = leftMs > kLongestWaitMs ? kLongestWaitMs : static_cast<DWORD>(leftMs);
        if (gWake != nullptr)
            WaitForSingleObject(gWake, timeoutMs);
        else
            Sleep(timeoutMs);
    }
}
