#include "monitor/ending/shutdown.h"

#include "console_output.h"
#include "osc/send.h"
#include "platform/command_line.h"
#include "platform/process.h"
#include "platform/wake.h"
#include "record/session_record.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The first trigger: a signal number, or the cause of an end without a signal (triggerOf).
constexpr int kNoTrigger = 0;

constexpr int triggerOf(EndCause cause)
{
    return -1 - static_cast<int>(cause);
}
constexpr int kRuntimeQuitTrigger = triggerOf(EndCause::RuntimeQuit);

/// However an end is asked for, the process is gone this long after: a runtime call that never
/// returns (in the cycle, or in VR_Shutdown) holds up the orderly end, not the end.
constexpr int kEndDeadlineMs = 3000;
/// Of those, the orderly end's own time; after it the deadline's end shows what was queued (for
/// kForcedDrainMs at most), sends, writes the record's end line and exits, all before
/// kForcedEndByMs, which leaves room for the process to be gone by kEndDeadlineMs.
constexpr int kOrderlyEndMs = 2600;
constexpr int kForcedDrainMs = 150;
constexpr int kForcedEndByMs = 2900;
/// How long an end's notice waits for room behind lines a blocked console has not taken.
constexpr int kNoticeWaitMs = 500;

enum Phase : int { Running, OrderlyEnd, ForcedEnd };

RuntimeEndCalls gRuntime;
void (*gLastWork)() = nullptr;

std::atomic<int> gTrigger{kNoTrigger};
std::atomic<int> gPhase{Running};
static_assert(std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

/// Taken by whichever end sends the end's datagrams; the others wait for announceEndSent.
std::atomic<bool> gEndDatagramsTaken{false};
static_assert(std::atomic<bool>::is_always_lock_free, "taken from a signal handler");
/// Taken by whichever end writes the record's end line: the orderly one, or the deadline's.
std::atomic<bool> gRecordEndTaken{false};
/// Set by the orderly end once it has written the record's end line.
std::atomic<bool> gRecordEndWritten{false};

EndCause causeOf(int trigger)
{
    if (trigger < 0)
        return static_cast<EndCause>(-1 - trigger);
    return trigger == kHangUpSignal ? EndCause::HangUp : EndCause::Interrupt;
}

/// For a thread that finds another end under way: that end finishes the process under it.
[[noreturn]] void waitForTheEnd()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

[[noreturn]] void endInOrder(int trigger)
{
    if (trigger > 0) {
        char notice[48];
        const int length =
            std::snprintf(notice, sizeof notice, "Interrupt signal (%d) received.\n", trigger);
        writeConsoleTextWaiting(ConsoleStream::Output,
                                std::string_view(notice, static_cast<std::size_t>(length)),
                                kNoticeWaitMs);
    }
    if (gRuntime.closeConnection != nullptr)
        gRuntime.closeConnection();
    if (!gEndDatagramsTaken.exchange(true)) {
        // On the socket readied at start, so an end starts no sockets; without it on one of its
        // own, which reports what fails.
        sendEndDatagrams();
    }
    if (!gRecordEndTaken.exchange(true)) {
        recordSessionEnd(causeOf(trigger), trigger > 0 ? trigger : 0);
        gRecordEndWritten.store(true);
    }
    announceEndSent();
    if (gLastWork != nullptr)
        gLastWork();
    std::exit(0);
}

/// The end's datagrams from an end that cannot wait, unless another end has taken them: then
/// they are out, or about to be, when this returns (a thread that returns to Windows has its
/// process ended under the other). Async-signal-safe.
void sendEndDatagramsOnce(int waitMs = 1000)
{
    if (!gEndDatagramsTaken.exchange(true)) {
        sendEndDatagramsAtOnce();
        announceEndSent();
        return;
    }
    waitForEndSent(waitMs);
}

/// "Interrupt signal (N) received." with the console's line end, written with nothing but
/// async-signal-safe calls.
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
    for (const char* c = ") received."; *c != '\0'; ++c)
        notice[length++] = *c;
    for (const char* c = kConsoleLineEnd; *c != '\0'; ++c)
        notice[length++] = *c;
    writeConsoleOutputAtOnce(notice, length);
}

[[noreturn]] void endAtOnce(int trigger)
{
    if (trigger > 0)
        writeInterruptNoticeAtOnce(trigger);
    sendEndDatagramsOnce();
    restoreConsoleSelection();
    exitAtOnce(0);
}

bool beginPhase(Phase phase)
{
    int running = Running;
    return gPhase.compare_exchange_strong(running, phase);
}

/// Sleeps until an end is asked for, then gives the orderly end its time; should the process
/// still be here after it, ends it with what the orderly end had not done yet.
void watchTheEnd()
{
    blockSignalsOnThisThread();
    while (!endRequested())
        waitForWake(INT_MAX);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point asked = Clock::now();
    const Clock::time_point endBy = asked + std::chrono::milliseconds(kForcedEndByMs);
    std::this_thread::sleep_until(asked + std::chrono::milliseconds(kOrderlyEndMs));
    const int trigger = gTrigger.load();
    // What was shown before the end, then the notice the main thread never got to write.
    drainConsole(kForcedDrainMs);
    if (beginPhase(ForcedEnd) && trigger > 0)
        writeInterruptNoticeAtOnce(trigger);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(endBy - Clock::now());
    sendEndDatagramsOnce(static_cast<int>(std::max<std::int64_t>(0, left.count())));
    if (!gRecordEndTaken.exchange(true))
        recordSessionEnd(causeOf(trigger), trigger > 0 ? trigger : 0);
    else
        // The orderly end is writing it this moment (or has, and is held up in its exit).
        while (!gRecordEndWritten.load() && Clock::now() < endBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    restoreConsoleSelection();
    exitAtOnce(0);
}

} // namespace

void prepareEnding(RuntimeEndCalls runtime, void (*lastWork)())
{
    gRuntime = runtime;
    gLastWork = lastWork;
    prepareWakeEvents();
    std::thread(watchTheEnd).detach();
}

void noteEndSignal(int signalNumber)
{
    int none = kNoTrigger;
    if (gTrigger.compare_exchange_strong(none, signalNumber)) {
        wakeMainThread();
        return;
    }
    if (beginPhase(ForcedEnd))
        endAtOnce(gTrigger.load());
}

void noteSessionClosing(bool consoleClosing)
{
    int none = kNoTrigger;
    gTrigger.compare_exchange_strong(none,
                                     consoleClosing ? triggerOf(EndCause::ConsoleClosed)
                                                    : triggerOf(EndCause::SessionEnded));
    wakeMainThread();
}

void noteCloseRequested()
{
    int none = kNoTrigger;
    gTrigger.compare_exchange_strong(none, triggerOf(EndCause::Closed));
    wakeMainThread();
}

void forceEndUnlessUnderWay()
{
    if (beginPhase(ForcedEnd))
        endAtOnce(gTrigger.load());
    // Another end is under way: the caller's process is about to be ended by the system, so
    // the end's datagrams go out now unless that end has taken them (then this waits for them).
    // The orderly end may be held up before them (VR_Shutdown that does not return).
    sendEndDatagramsOnce();
}

void sendEndOnCrash()
{
    // Whether or not an end has taken them: one that has may have sent only some before the
    // crash, and it sends no more.
    gEndDatagramsTaken.store(true);
    sendEndDatagramsNotYetSent();
    takeBackUnstartedRecordAtOnce();
}

bool endRequested()
{
    return gTrigger.load(std::memory_order_acquire) != kNoTrigger;
}

void stopIfEnding()
{
    const int trigger = gTrigger.load(std::memory_order_acquire);
    if (trigger == kNoTrigger)
        return;
    if (!beginPhase(OrderlyEnd))
        waitForTheEnd();
    endInOrder(trigger);
}

void endAfterRuntimeQuit()
{
    // The phase first: from here on a signal cannot start an end of its own.
    if (!beginPhase(OrderlyEnd))
        waitForTheEnd();
    int trigger = kNoTrigger;
    if (!gTrigger.compare_exchange_strong(trigger, kRuntimeQuitTrigger))
        endInOrder(trigger); // the signal came first: its end, with its notice
    wakeMainThread(); // starts the end's deadline
    writeConsoleTextWaiting(ConsoleStream::Output, "OpenVR runtime is quitting.\n",
                            kNoticeWaitMs);
    if (gRuntime.acknowledgeQuit != nullptr)
        gRuntime.acknowledgeQuit();
    endInOrder(kRuntimeQuitTrigger);
}
