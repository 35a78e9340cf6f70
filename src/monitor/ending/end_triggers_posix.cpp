#include "monitor/ending/end_triggers.h"

#include "monitor/ending/shutdown.h"
#include "record/session_record.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>

#include <unistd.h>

static_assert(SIGHUP == kHangUpSignal, "the hang-up's notice names its number");

namespace {

/// The console's signals, which end the program in order once the end triggers are installed.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

/// A crash: each of these ends the process with a core, whatever it was doing.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
/// The other signals whose default action ends the process and that no end handles; SIGPIPE
/// is ignored (keepRunningWhenOutputCloses), SIGKILL and SIGSTOP cannot be handled.
constexpr int kOtherEndingSignals[] = {SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                                       SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

/// What each of those did before the handler took it: the default action, or a handler of the
/// sanitizers' (which then still reports the crash). Put back before the signal is raised again.
/// One entry per signal taken (previousActionOf), not one per signal number: the few taken are
/// then on one page, not spread over three.
struct sigaction gPreviousActions[std::size(kCrashSignals) + std::size(kOtherEndingSignals)];

/// The entry of gPreviousActions for `signalNumber` (one of kCrashSignals or
/// kOtherEndingSignals). Async-signal-safe.
struct sigaction& previousActionOf(int signalNumber)
{
    std::size_t entry = 0;
    for (const int taken : kCrashSignals) {
        if (taken == signalNumber)
            return gPreviousActions[entry];
        ++entry;
    }
    for (const int taken : kOtherEndingSignals) {
        if (taken == signalNumber)
            return gPreviousActions[entry];
        ++entry;
    }
    return gPreviousActions[0]; // not reached: only the signals above are taken
}

/// A stack of the main thread's own for the handler, so that a stack overflow, which leaves none
/// to run on, still gets the zero out. Untouched pages until a signal needs it.
alignas(16) char gSignalStack[64 * 1024];

/// Set by the first thread to crash: a crash inside the handler goes straight to the end.
std::atomic<bool> gDying{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

/// The crash signals the program was started with ignored: one sent by another process stays
/// ignored, as the one who started it asked; one of its own faults still ends it.
volatile sig_atomic_t gCrashIgnoredAtStart[NSIG];

/// Sent by another process (kill, sigqueue, tgkill from outside), not raised by a fault or by
/// the process itself (abort).
bool sentFromOutside(const siginfo_t* info)
{
    return info != nullptr && info->si_code <= 0 && info->si_pid != getpid();
}

/// The process is dying of `signalNumber`: the avatar is reset (and a record that has not begun
/// taken back) with nothing but sendto and unlink, then the signal's previous action is put back
/// and the signal raised again, so the process dies as it would have (a core where there would
/// be one). The record gets no end line; nothing is written anywhere.
void onDyingSignal(int signalNumber, siginfo_t* info, void*)
{
    if (gCrashIgnoredAtStart[signalNumber] && sentFromOutside(info))
        return;
    if (!gDying.exchange(true))
        sendEndOnCrash();
    sigaction(signalNumber, &previousActionOf(signalNumber), nullptr);
    // Delivered at once (SA_NODEFER); for a fault that returns here, the faulting instruction
    // runs again under the action put back.
    raise(signalNumber);
}

void handleDying(int signalNumber)
{
    struct sigaction action {};
    action.sa_sigaction = onDyingSignal;
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    struct sigaction& previous = previousActionOf(signalNumber);
    sigaction(signalNumber, &action, &previous);
    if (previous.sa_handler == SIG_IGN) {
        // A fault cannot be ignored: the default action is what ends the process of it.
        gCrashIgnoredAtStart[signalNumber] = 1;
        previous.sa_handler = SIG_DFL;
    }
}

/// The main thread's handlers run on gSignalStack, unless a stack is set already (the
/// sanitizers set their own).
void useSignalStack()
{
    stack_t current {};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
        return;
    stack_t stack {};
    stack.ss_sp = gSignalStack;
    stack.ss_size = sizeof gSignalStack;
    sigaltstack(&stack, nullptr);
}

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

/// The end signals the program was started with ignored, which no handler may undo: nohup
/// ignores SIGHUP, a shell ignores SIGINT in the jobs it starts in the background.
bool gEndSignalIgnoredAtStart[NSIG];

/// Installs `handler` for `signalNumber` unless the program was started with it ignored.
/// `flags` as sigaction takes them.
void handleUnlessIgnored(int signalNumber, void (*handler)(int), int flags)
{
    struct sigaction action {};
    if (sigaction(signalNumber, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
        gEndSignalIgnoredAtStart[signalNumber] = true;
        return;
    }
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
    // terminal. One ignored at start (nohup's SIGHUP, a background job's SIGINT) stays ignored.
    for (const int signalNumber : kEndSignals)
        if (!gEndSignalIgnoredAtStart[signalNumber])
            std::signal(signalNumber, onEndSignal);
}

void prepareEndTriggers()
{
    // Once: the handler is the default action again on entry, and the raise inside it is
    // delivered at once.
    for (const int signalNumber : kEndSignals)
        handleUnlessIgnored(signalNumber, onStartUpSignal, SA_RESETHAND | SA_NODEFER);
    // For the whole run: whatever ends the process without an end of ours still resets the
    // avatar. A signal the program was started with ignored stays ignored: it ends nothing.
    useSignalStack();
    for (const int signalNumber : kCrashSignals)
        handleDying(signalNumber);
    for (const int signalNumber : kOtherEndingSignals) {
        struct sigaction current {};
        if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_IGN)
            handleDying(signalNumber);
    }
}

bool endEarlierInstance()
{
    return true;
}
