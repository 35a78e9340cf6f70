#include "monitor/shutdown.h"

#include "osc/send.h"
#include "platform/process.h"
#include "platform/wake.h"
#include "record/session_record.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The first trigger: a signal number, or one of these.
constexpr int kNoTrigger = 0;
constexpr int kSessionClosingTrigger = -1;
constexpr int kRuntimeQuitTrigger = -2;

enum Phase : int { Running, OrderlyEnd, ForcedEnd };

std::atomic<int> gTrigger{kNoTrigger};
std::atomic<int> gPhase{Running};
static_assert(std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

bool gSlotParams = false;
bool gBattery = false;
std::atomic<bool> gEndDatagramsSent{false};

EndCause causeOf(int trigger)
{
    switch (trigger) {
    case kSessionClosingTrigger:
        return EndCause::ConsoleClosed;
    case kRuntimeQuitTrigger:
        return EndCause::RuntimeQuit;
    default:
        return trigger == kHangUpSignal ? EndCause::HangUp : EndCause::Interrupt;
    }
}

/// For a thread that finds another end under way: that end finishes the process under it.
[[noreturn]] void waitForTheEnd()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

[[noreturn]] void endInOrder(int trigger)
{
    if (trigger > 0)
        std::printf("Interrupt signal (%d) received.\n", trigger);
    vr::VR_Shutdown();
    sendLostMask(0);
    if (gSlotParams)
        sendSlotParams(0);
    if (gBattery)
        sendLowBatteryOff();
    gEndDatagramsSent.store(true);
    recordSessionEnd(causeOf(trigger), trigger > 0 ? trigger : 0);
    announceEndSent();
    std::exit(0);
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
    writeStandardOutputAtOnce(notice, length);
}

[[noreturn]] void endAtOnce(int trigger)
{
    if (trigger > 0)
        writeInterruptNoticeAtOnce(trigger);
    sendEndDatagramsAtOnce(gSlotParams, gBattery);
    announceEndSent();
    exitAtOnce(0);
}

bool beginPhase(Phase phase)
{
    int running = Running;
    return gPhase.compare_exchange_strong(running, phase);
}

} // namespace

void prepareEnding(bool slotParams, bool battery)
{
    gSlotParams = slotParams;
    gBattery = battery;
    prepareWakeEvents();
    prepareEndDatagrams();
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

void noteSessionClosing()
{
    int none = kNoTrigger;
    gTrigger.compare_exchange_strong(none, kSessionClosingTrigger);
    wakeMainThread();
}

void forceEndUnlessUnderWay()
{
    if (beginPhase(ForcedEnd))
        endAtOnce(gTrigger.load());
    // The orderly end is under way but held up before its datagrams (VR_Shutdown that does not
    // return): the caller's process is about to be ended by the system, so they go out now. A
    // second zero from the orderly end, should it get there, changes nothing.
    if (gPhase.load() == OrderlyEnd && !gEndDatagramsSent.load())
        sendEndDatagramsAtOnce(gSlotParams, gBattery);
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

void endAfterRuntimeQuit(vr::IVRSystem* system)
{
    // The phase first: from here on a signal cannot start an end of its own.
    if (!beginPhase(OrderlyEnd))
        waitForTheEnd();
    int trigger = kNoTrigger;
    if (!gTrigger.compare_exchange_strong(trigger, kRuntimeQuitTrigger))
        endInOrder(trigger); // the signal came first: its end, with its notice
    std::fputs("OpenVR runtime is quitting.\n", stdout);
    std::fflush(stdout);
    system->AcknowledgeQuit_Exiting();
    endInOrder(kRuntimeQuitTrigger);
}
