#include "platform/signals.h"

#include "shutdown.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// Self-pipe: the handler writes a byte, so a poll on the read end wakes at once, even when the
// signal came just before the poll began.
int gWakeRead = -1;
int gWakeWrite = -1;

void onEndSignal(int signalNumber)
{
    const int savedErrno = errno;
    noteEndSignal(signalNumber);
    errno = savedErrno;
}

} // namespace

void keepRunningWhenOutputCloses()
{
    // A reader that went away (`trackwatch | head`) would otherwise end the process at the
    // next line, with no zero datagram.
    std::signal(SIGPIPE, SIG_IGN);
}

void installEndTriggers()
{
    // Without the pipe (out of descriptors) the poll below still ends early, by EINTR; only a
    // signal that lands between the check and the poll would then wait out the interval.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        gWakeRead = ends[0];
        gWakeWrite = ends[1];
    }

    // SIGTERM stands in for the console break signal, which POSIX lacks; SIGHUP is the closed
    // terminal.
    std::signal(SIGINT, onEndSignal);
    std::signal(SIGTERM, onEndSignal);
    std::signal(SIGHUP, onEndSignal);
}

void wakeMainThread()
{
    const char byte = 0;
    // A full pipe already wakes the poll, so a failed write loses nothing.
    if (gWakeWrite >= 0 && write(gWakeWrite, &byte, 1) < 0) {
    }
}

void waitForWake(int timeoutMs)
{
    pollfd wake{gWakeRead, POLLIN, 0};
    poll(&wake, 1, timeoutMs);
}

void announceEndSent()
{
    // Nothing waits for it here: the handlers return at once.
}

void writeInterruptNoticeAtOnce(int signalNumber)
{
    char notice[48] = "Interrupt signal (";
    std::size_t length = sizeof "Interrupt signal (" - 1;
    char digits[12];
    std::size_t count = 0;
    unsigned value = static_cast<unsigned>(signalNumber);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < sizeof digits);
    while (count > 0)
        notice[length++] = digits[--count];
    for (const char c : ") received.\n")
        if (c != '\0')
            notice[length++] = c;
    // Its reader may be gone (a closed terminal); nothing depends on it.
    if (write(STDOUT_FILENO, notice, length) < 0) {
    }
}

void exitAtOnce(int status)
{
    _exit(status);
}
