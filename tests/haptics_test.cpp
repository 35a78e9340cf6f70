#include "monitor/headset/haptics.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Ms = std::chrono::milliseconds;
using Us = std::chrono::microseconds;
const HapticClock::time_point kStart{std::chrono::hours(1)};

struct Pulse {
    vr::TrackedDeviceIndex_t index;
    long us; ///< since kStart
};

/// Plays the schedule on a clock that wakes exactly when asked, plus `lateMs` each time, as a
/// slow wait would; returns every pulse until none is left or `untilMs`.
std::vector<Pulse> play(HapticSchedule& schedule, long untilMs = 10000, long lateMs = 0)
{
    std::vector<Pulse> pulses;
    while (schedule.next != HapticClock::time_point::max()) {
        const HapticClock::time_point now = schedule.next + Ms(lateMs);
        if (now > kStart + Ms(untilMs))
            break;
        for (;;) {
            const vr::TrackedDeviceIndex_t index = duePulse(schedule, now);
            if (index == kNoPulseDue)
                break;
            notePulseMade(schedule, index, now);
            pulses.push_back({index, static_cast<long>(
                                         std::chrono::duration_cast<Us>(now - kStart).count())});
        }
    }
    return pulses;
}

/// The pulses' times on one controller, in microseconds since kStart.
std::vector<long> timesOf(const std::vector<Pulse>& pulses, vr::TrackedDeviceIndex_t index)
{
    std::vector<long> times;
    for (const Pulse& pulse : pulses)
        if (pulse.index == index)
            times.push_back(pulse.us);
    return times;
}

/// Buzzes of `pulses` calls 5 ms apart from `startMs`, `stillnessMs` from one's last call to the
/// next one's first, in microseconds.
std::vector<long> expectedTimes(long startMs, int buzzes, int pulses, long stillnessMs)
{
    std::vector<long> times;
    long t = startMs * 1000;
    for (int buzz = 0; buzz < buzzes; ++buzz) {
        for (int pulse = 0; pulse < pulses; ++pulse) {
            times.push_back(t);
            t += 5000;
        }
        t += stillnessMs * 1000 - 5000;
    }
    return times;
}

TEST(Haptics, EachAlertsPattern)
{
    const struct {
        AlertKind kind;
        std::vector<long> times;
    } rows[] = {
        {AlertKind::Lost, expectedTimes(0, 1, 40, 0)},
        {AlertKind::SwitchedOff, expectedTimes(0, 2, 40, 200)},
        {AlertKind::Battery, expectedTimes(0, 3, 20, 100)},
        {AlertKind::Back, {}},
    };
    for (const auto& row : rows) {
        HapticSchedule schedule;
        queueHapticPattern(schedule, 3, hapticPatternFor(row.kind), kStart);
        EXPECT_EQ(timesOf(play(schedule), 3), row.times) << static_cast<int>(row.kind);
        EXPECT_EQ(schedule.playing, 0u);
    }
}

TEST(Haptics, LateWakeUpsNeverBringPulsesCloser)
{
    HapticSchedule schedule;
    queueHapticPattern(schedule, 1, hapticPatternFor(AlertKind::SwitchedOff), kStart);
    const std::vector<long> times = timesOf(play(schedule, 10000, 3), 1);
    ASSERT_EQ(times.size(), 80u);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], i == 40 ? 200000 : 5000) << "pulse " << i;
}

TEST(Haptics, ControllersPlayTheirOwnPatternsSideBySide)
{
    HapticSchedule schedule;
    queueHapticPattern(schedule, 1, hapticPatternFor(AlertKind::Lost), kStart);
    queueHapticPattern(schedule, 2, hapticPatternFor(AlertKind::Battery), kStart + Ms(7));
    const std::vector<Pulse> pulses = play(schedule);
    EXPECT_EQ(timesOf(pulses, 1), expectedTimes(0, 1, 40, 0));
    EXPECT_EQ(timesOf(pulses, 2), expectedTimes(7, 3, 20, 100));
}

TEST(Haptics, APatternWaitsForTheOneBeforeAndTheGapAfterIt)
{
    HapticSchedule schedule;
    EXPECT_TRUE(queueHapticPattern(schedule, 4, hapticPatternFor(AlertKind::Lost), kStart));
    EXPECT_TRUE(queueHapticPattern(schedule, 4, hapticPatternFor(AlertKind::Battery),
                                   kStart + Ms(50)));
    const std::vector<long> times = timesOf(play(schedule), 4);
    ASSERT_EQ(times.size(), 40u + 60u);
    // The lost buzz's last call at 195 ms; its pulse ends 4 ms later, then 200 ms of stillness.
    EXPECT_EQ(times[39], 195000);
    EXPECT_EQ(times[40], 195000 + 3999 + 200000);
    std::vector<long> battery = expectedTimes(0, 3, 20, 100);
    for (long& t : battery)
        t += times[40];
    EXPECT_EQ(std::vector<long>(times.begin() + 40, times.end()), battery);

    // A pattern right after another ended waits out the same stillness.
    queueHapticPattern(schedule, 4, hapticPatternFor(AlertKind::Lost), kStart + Us(times.back()));
    const std::vector<long> next = timesOf(play(schedule), 4);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front() - times.back(), 3999 + 200000);
}

TEST(Haptics, AtMostFourWaitBehindThePatternPlaying)
{
    HapticSchedule schedule;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(queueHapticPattern(schedule, 2, hapticPatternFor(AlertKind::Lost), kStart))
            << i;
    EXPECT_FALSE(queueHapticPattern(schedule, 2, hapticPatternFor(AlertKind::Lost), kStart));
    EXPECT_EQ(timesOf(play(schedule), 2).size(), 5u * 40u);
    // Once they have played there is room again.
    EXPECT_TRUE(queueHapticPattern(schedule, 2, hapticPatternFor(AlertKind::Lost), kStart));
}

TEST(Haptics, AGoneControllersPatternsAreDropped)
{
    HapticSchedule schedule;
    queueHapticPattern(schedule, 1, hapticPatternFor(AlertKind::SwitchedOff), kStart);
    queueHapticPattern(schedule, 1, hapticPatternFor(AlertKind::Lost), kStart);
    queueHapticPattern(schedule, 2, hapticPatternFor(AlertKind::Lost), kStart);
    keepHapticControllers(schedule, std::uint64_t{1} << 2);
    const std::vector<Pulse> pulses = play(schedule);
    EXPECT_TRUE(timesOf(pulses, 1).empty());
    EXPECT_EQ(timesOf(pulses, 2).size(), 40u);
    // It may play again when it is back.
    EXPECT_TRUE(queueHapticPattern(schedule, 1, hapticPatternFor(AlertKind::Lost), kStart));
    EXPECT_EQ(timesOf(play(schedule), 1).size(), 40u);
}

TEST(Haptics, NothingDueBeforeItsTime)
{
    HapticSchedule schedule;
    EXPECT_EQ(duePulse(schedule, kStart), kNoPulseDue);
    queueHapticPattern(schedule, 1, hapticPatternFor(AlertKind::Lost), kStart);
    EXPECT_EQ(duePulse(schedule, kStart), 1u);
    // Counted from when the call returned, not from when it was due.
    notePulseMade(schedule, 1, kStart + Ms(2));
    EXPECT_EQ(duePulse(schedule, kStart + Ms(6)), kNoPulseDue);
    EXPECT_EQ(duePulse(schedule, kStart + Ms(7)), 1u);
    EXPECT_FALSE(queueHapticPattern(schedule, vr::k_unMaxTrackedDeviceCount,
                                    hapticPatternFor(AlertKind::Lost), kStart));
}

} // namespace
