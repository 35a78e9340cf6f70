/*
 * Plays vibration patterns on controllers as timed series of short pulses, several controllers at
 * once. An alert's pattern joins its controller's queue, and the caller's loop then sleeps until
 * the next pulse time and has the due pulses triggered. Noting each pulse as made sets the time of
 * the following one, so the schedule advances only through that step. The scheduling functions
 * work on a schedule and a time passed in, while the entry points at the end apply them to one
 * shared schedule and the real clock. Nothing locks that schedule, so calls must not overlap
 * between threads.
 */
#include "monitor/headset/haptics.h"

#include "monitor/cycle/runtime_calls.h"
#include "platform/fine_timer.h"

namespace {

/// When a controller may start its next pattern: the stillness after its last pulse has ended.
HapticClock::time_point stillUntil(const HapticController& controller)
{
    // lastPulse is when the pulse was triggered, so its own length is added before the gap.
    return controller.lastPulse + std::chrono::microseconds(kHapticPulseMicroseconds) +
           kHapticPatternGap;
}

// Must run after any change to playing or to a nextPulse, since duePulse trusts the cached time.
// With nothing playing it stays at max, so no pulse is due. Each `playing &= playing - 1` clears
// the lowest set bit: 1010 becomes 1000.
void findNext(HapticSchedule& schedule)
{
    schedule.next = HapticClock::time_point::max();
    for (std::uint64_t playing = schedule.playing; playing != 0; playing &= playing - 1) {
        const HapticController& controller =
            schedule.controllers[static_cast<unsigned>(__builtin_ctzll(playing))];
        if (controller.nextPulse < schedule.next)
            schedule.next = controller.nextPulse;
    }
}

/// Starts the controller's first waiting pattern, no sooner than `earliest`.
void begin(HapticController& controller, HapticClock::time_point earliest)
{
    controller.buzz = 0;
    controller.pulse = 0;
    controller.nextPulse = earliest;
    if (controller.everPulsed && controller.nextPulse < stillUntil(controller))
        controller.nextPulse = stillUntil(controller);
}

HapticSchedule gSchedule;

} // namespace

HapticPattern hapticPatternFor(AlertKind kind)
{
    switch (kind) {
    case AlertKind::Lost:
        return {1, 40, std::chrono::milliseconds(0)};
    case AlertKind::SwitchedOff:
        return {2, 40, std::chrono::milliseconds(200)};
    case AlertKind::Battery:
        return {3, 20, std::chrono::milliseconds(100)};
    case AlertKind::Back:
        break;
    }
    return {};
}

bool queueHapticPattern(HapticSchedule& schedule, vr::TrackedDeviceIndex_t index,
                        const HapticPattern& pattern, HapticClock::time_point now)
{
    // The bound protects both the array access and the shift into the 64-bit playing mask.
    if (index >= vr::k_unMaxTrackedDeviceCount || pattern.buzzes == 0 || pattern.pulses == 0)
        return false;
    HapticController& controller = schedule.controllers[index];
    if (controller.count == std::size(controller.waiting))
        return false;
    controller.waiting[controller.count++] = pattern;
    // Only a pattern entering an empty queue starts here; one behind it is started by
    // notePulseMade when it reaches the front.
    if (controller.count == 1) {
        begin(controller, now);
        schedule.playing |= std::uint64_t{1} << index;
        findNext(schedule);
    }
    return true;
}

// The most overdue controller goes first: at time 100, one due at 80 precedes one due at 90. On a
// tie the lower index wins.
vr::TrackedDeviceIndex_t duePulse(const HapticSchedule& schedule, HapticClock::time_point now)
{
    if (now < schedule.next)
        return kNoPulseDue;
    vr::TrackedDeviceIndex_t due = kNoPulseDue;
    for (std::uint64_t playing = schedule.playing; playing != 0; playing &= playing - 1) {
        const auto index = static_cast<vr::TrackedDeviceIndex_t>(__builtin_ctzll(playing));
        if (schedule.controllers[index].nextPulse <= now &&
            (due == kNoPulseDue ||
             schedule.controllers[index].nextPulse < schedule.controllers[due].nextPulse))
            due = index;
    }
    return due;
}

void notePulseMade(HapticSchedule& schedule, vr::TrackedDeviceIndex_t index,
                   HapticClock::time_point madeAt)
{
    if (index >= vr::k_unMaxTrackedDeviceCount || ((schedule.playing >> index) & 1u) == 0)
        return;
    HapticController& controller = schedule.controllers[index];
    const HapticPattern& pattern = controller.waiting[0];
    controller.lastPulse = madeAt;
    controller.everPulsed = true;
    // Times count from when the pulse was really made, so a late pulse shifts the rest instead of
    // bunching them. With 2 buzzes of 3 pulses, the third pulse starts the stillness and the sixth
    // ends the pattern.
    if (++controller.pulse < pattern.pulses) {
        controller.nextPulse = madeAt + kHapticPulseSpacing;
    } else if (++controller.buzz < pattern.buzzes) {
        controller.pulse = 0;
        controller.nextPulse = madeAt + pattern.stillness;
    } else {
        // This overwrites waiting[0], which `pattern` refers to, so `pattern` must not be read
        // after it.
        for (std::size_t i = 1; i < controller.count; ++i)
            controller.waiting[i - 1] = controller.waiting[i];
        if (--controller.count > 0)
            begin(controller, madeAt);
        else
            schedule.playing &= ~(std::uint64_t{1} << index);
    }
    findNext(schedule);
}

void keepHapticControllers(HapticSchedule& schedule, std::uint64_t connected)
{
    std::uint64_t gone = schedule.playing & ~connected;
    if (gone == 0)
        return;
    // Queued patterns are dropped, but lastPulse stays, so a controller that returns still keeps
    // the gap.
    for (; gone != 0; gone &= gone - 1)
        schedule.controllers[static_cast<unsigned>(__builtin_ctzll(gone))].count = 0;
    schedule.playing &= connected;
    findNext(schedule);
}

namespace {

/// A fine timer while any pattern plays, so the wait wakes for each pulse; none otherwise.
void keepFineTimerWhilePlaying()
{
    // Remembers the timer's state so that begin and end calls alternate.
    static bool fine = false;
    const bool playing = gSchedule.playing != 0;
    if (playing == fine)
        return;
    fine = playing;
    if (playing)
        beginFineTimer();
    else
        endFineTimer();
}

} // namespace

void startHapticPattern(vr::TrackedDeviceIndex_t index, AlertKind kind)
{
    queueHapticPattern(gSchedule, index, hapticPatternFor(kind), HapticClock::now());
    keepFineTimerWhilePlaying();
}

HapticClock::time_point nextHapticPulse()
{
    return gSchedule.next;
}

void playDueHapticPulses()
{
    for (;;) {
        const vr::TrackedDeviceIndex_t index = duePulse(gSchedule, HapticClock::now());
        if (index == kNoPulseDue)
            break;
        triggerHapticPulse(index, kHapticPulseMicroseconds);
        // Without this the same pulse would stay due and the loop would repeat it.
        notePulseMade(gSchedule, index, HapticClock::now());
    }
    keepFineTimerWhilePlaying();
}

void keepHapticControllersConnected(std::uint64_t connectedControllers)
{
    if ((gSchedule.playing & ~connectedControllers) == 0)
        return;
    keepHapticControllers(gSchedule, connectedControllers);
    keepFineTimerWhilePlaying();
}
