#include "monitor/end_triggers.h"

#include "monitor/shutdown.h"
#include "record/session_record.h"

#include <cerrno>
#include <csignal>

static_assert(SIGHUP == kHangUpSignal, "the hang-up's notice names its number");

namespace {

/// The console's signals, which end the program in order once the end triggers are installed.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onEndSignal(int signalNumber)
{
    const int savedErrno = errno;
    noteEndSignal(signalNumber);
    errno = savedErrno;
}

/// Until the end triggers are installed a signal ends the program as it would without a
/// handler (its default action, restored as the handler is entered), but first takes back the
/// record file start-up made for a session that has not begun.
void onStartUpSignal(int signalNumber)
{
    takeBackUnstartedRecordAtOnce();
    raise(signalNumber);
}

/// Installs `handler` for `signalNumber` unless the program was started with it ignored (as
/// nohup ignores SIGHUP), which a handler must not undo. `flags` as sigaction takes them.
void handleUnlessIgnored(int signalNumber, void (*handler)(int), int flags)
{
    struct sigaction action {};
    if (sigaction(signalNumber, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
        return;
    action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

void installEndTriggers()
{
    // SIGTERM stands in for the console break signal, which POSIX lacks; SIGHUP is the closed
    // terminal.
    for (const int signalNumber : kEndSignals)
        std::signal(signalNumber, onEndSignal);
}

void prepareEndTriggers()
{
    // Once: the handler is the default action again on entry, and the raise inside it is
    // delivered at once.
    for (const int signalNumber : kEndSignals)
        handleUnlessIgnored(signalNumber, onStartUpSignal, SA_RESETHAND | SA_NODEFER);
}

void endEarlierInstance() {}
