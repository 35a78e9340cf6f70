#include "platform/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

std::atomic<int> gInterruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

// Self-pipe: the handler writes a byte, so a poll on the read end wakes at once, even when the
// signal came just before the poll began.
int gWakeRead = -1;
int gWakeWrite = -1;

} // namespace

void onInterrupt(int signalNumber)
{
    const int savedErrno = errno;
    int none = 0;
    // Only the first signal counts: a second one during the shutdown is ignored, so the zero
    // datagram still goes out.
    if (gInterruptSignal.compare_exchange_strong(none, signalNumber)) {
        const char byte = 0;
        // A full pipe already wakes the poll, so a failed write loses nothing.
        if (gWakeWrite >= 0 && write(gWakeWrite, &byte, 1) < 0) {
        }
    }
    errno = savedErrno;
}

void installInterruptHandlers()
{
    // Without the pipe (out of descriptors) the poll below still ends early, by EINTR; only a
    // signal that lands between the check and the poll would then wait out the interval.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        gWakeRead = ends[0];
        gWakeWrite = ends[1];
    }

    // SIGTERM stands in for the console break signal, which POSIX lacks.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

int interruptSignal()
{
    return gInterruptSignal.load(std::memory_order_acquire);
}

void waitForWake(int timeoutMs)
{
    pollfd wake{gWakeRead, POLLIN, 0};
    poll(&wake, 1, timeoutMs);
}
