#include "monitor/end_triggers.h"

#include "monitor/shutdown.h"

#include <cerrno>
#include <csignal>

static_assert(SIGHUP == kHangUpSignal, "the hang-up's notice names its number");

namespace {

void onEndSignal(int signalNumber)
{
    const int savedErrno = errno;
    noteEndSignal(signalNumber);
    errno = savedErrno;
}

} // namespace

void installEndTriggers()
{
    // SIGTERM stands in for the console break signal, which POSIX lacks; SIGHUP is the closed
    // terminal.
    std::signal(SIGINT, onEndSignal);
    std::signal(SIGTERM, onEndSignal);
    std::signal(SIGHUP, onEndSignal);
}

void prepareEndTriggers() {}

void endEarlierInstance() {}
