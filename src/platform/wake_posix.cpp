#include "platform/wake.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Self-pipes: a handler writes a byte, so a poll on the read end wakes at once, even when the
// byte came just before the poll began.
struct Pipe {
    int read = -1;
    int write = -1;
};
Pipe gWake;
Pipe gEndSent;

void openPipe(Pipe& pipe)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0)
        pipe = {ends[0], ends[1]};
}

void writeByte(const Pipe& pipe)
{
    const char byte = 0;
    // A full pipe already wakes the poll, so a failed write loses nothing.
    if (pipe.write >= 0 && write(pipe.write, &byte, 1) < 0) {
    }
}

} // namespace

void prepareWakeEvents()
{
    // Without the pipe the poll still ends early, by EINTR; only a signal that lands between
    // the check and the poll would then wait out the interval.
    openPipe(gWake);
    openPipe(gEndSent);
}

void wakeMainThread()
{
    writeByte(gWake);
}

void waitForWake(int timeoutMs)
{
    pollfd wake{gWake.read, POLLIN, 0};
    poll(&wake, 1, timeoutMs);
}

void announceEndSent()
{
    writeByte(gEndSent);
}

bool waitForEndSent(int timeoutMs)
{
    pollfd sent{gEndSent.read, POLLIN, 0};
    return poll(&sent, 1, timeoutMs) == 1;
}
