/*
 * Checks three stages on the way from pose readings to printed lines. A slot table fed cycle by
 * cycle must report changes of state, milliseconds since the epoch must become a local clock time,
 * and that time, a number, two texts and a transition must be joined into one line of bounded
 * length. The stages are tested apart: the line tests write their timestamp by hand, so the time
 * zone has no say in them.
 */
#include "monitor/cycle/transition_log.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Seen {
    BodySlot slot;
    bool poseValid;
};

/// Feeds cycles of devices (in the order the scan hands them in) through a fresh table and
/// returns, per cycle, the transitions in order as "T<slot>" or "L<slot>".
std::vector<std::string> run(const std::vector<std::vector<Seen>>& cycles)
{
    // The table lives for the whole call, so states carry over from cycle to cycle, while the next
    // row starts with a fresh one.
    SlotStateTable table{};
    std::vector<std::string> out;
    for (const auto& cycle : cycles) {
        std::string lines;
        for (const Seen& device : cycle) {
            // The call reads the slot's state and updates it, so order inside a cycle matters:
            // valid then invalid for slot 0 gives "T0 L0", but invalid then valid on a fresh table
            // gives "T0", as there was no tracking to lose.
            const Transition transition = noteTrackingState(table, device.slot, device.poseValid);
            if (transition != Transition::None)
                lines += (lines.empty() ? "" : " ") +
                         std::string(transition == Transition::Tracking ? "T" : "L") +
                         std::to_string(device.slot);
        }
        // A quiet cycle still adds its empty string, so the result has one entry per cycle and
        // silence is compared too.
        out.push_back(lines);
    }
    return out;
}

TEST(TransitionLog, StateMachine)
{
    const struct {
        const char* name;
        std::vector<std::vector<Seen>> cycles;
        std::vector<std::string> expected;
    } rows[] = {
        {"first cycle: valid says Tracking, invalid says nothing",
         {{{Waist, true}, {LeftFoot, false}}},
         {"T10"}},
        {"a device that stays valid is reported once",
         {{{Chest, true}}, {{Chest, true}}, {{Chest, true}}},
         {"T11", "", ""}},
        {"lost, regained",
         {{{Chest, true}}, {{Chest, false}}, {{Chest, false}}, {{Chest, true}}},
         {"T11", "L11", "", "T11"}},
        {"two valid devices in one slot: one line, once",
         {{{LeftHand, true}, {LeftHand, true}}, {{LeftHand, true}, {LeftHand, true}}},
         {"T0", ""}},
        {"valid then invalid in one slot: both lines every cycle",
         {{{LeftHand, true}, {LeftHand, false}}, {{LeftHand, true}, {LeftHand, false}}},
         {"T0 L0", "T0 L0"}},
        {"invalid then valid in one slot: Tracking first, then Lost and Tracking",
         {{{LeftHand, false}, {LeftHand, true}}, {{LeftHand, false}, {LeftHand, true}},
          {{LeftHand, false}, {LeftHand, true}}},
         {"T0", "L0 T0", "L0 T0"}},
        {"switched off while tracking: nothing, and back valid: nothing",
         {{{RightKnee, true}}, {}, {}, {{RightKnee, true}}},
         {"T9", "", "", ""}},
        {"switched off while tracking, back without a pose: Lost",
         {{{RightKnee, true}}, {}, {{RightKnee, false}}},
         {"T9", "", "L9"}},
        {"slots are independent",
         {{{LeftFoot, true}, {RightFoot, true}}, {{LeftFoot, false}, {RightFoot, true}}},
         {"T2 T3", "L2"}},
        {"the reserved slots 12 to 19 have room",
         {{{19, true}}, {{19, false}}},
         {"T19", "L19"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(run(row.cycles), row.expected) << row.name;
}

// zone_ is built anew for each test, before its body runs, so a test that sets no zone, such as
// Formatting, can expect UTC times.
class TimestampTest : public ::testing::Test {
protected:
    static void setZone(const char* zone) { test_helpers::TimeZone::set(zone); }
    static std::string at(std::int64_t milliseconds)
    {
        return formatTimestamp(milliseconds).data();
    }

private:
    test_helpers::TimeZone zone_{"UTC0"};
};

// 2026-12-29 10:07:03 UTC
constexpr std::int64_t kMorning = 1798538823LL * 1000;

TEST_F(TimestampTest, Formatting)
{
    // 1798502400 is a midnight in UTC and kMorning lies 36423 s after it: 10 h, 7 min and 3 s. For
    // -1 ms the second must round down to -1 with 999 ms left; plain integer division would give
    // second 0 and -1 ms.
    const struct {
        std::int64_t milliseconds;
        const char* expected;
    } rows[] = {
        {kMorning + 45, "10:07:03.045"},
        {kMorning + 5, "10:07:03.005"},  // padded below 100
        {kMorning + 0, "10:07:03.000"},
        {kMorning + 999, "10:07:03.999"}, // truncated, never rounded up into the next second
        {kMorning + 120, "10:07:03.120"},
        {1798502400LL * 1000, "00:00:00.000"},       // midnight
        {1798502400LL * 1000 - 1, "23:59:59.999"},   // the millisecond before it
        {0, "00:00:00.000"},
        {-1, "23:59:59.999"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(at(row.milliseconds), row.expected) << row.milliseconds << " ms";
}

TEST_F(TimestampTest, LocalTimeWithAnOddOffset)
{
    setZone("Asia/Kathmandu"); // +5:45, no daylight saving
    EXPECT_EQ(at(kMorning + 7), "15:52:03.007");
    // The instant stays the same, so a zone kept from the earlier call would fail here.
    setZone("UTC0");
    EXPECT_EQ(at(kMorning + 7), "10:07:03.007");
}

TEST(TransitionLine, Pieces)
{
    TimestampText timestamp{};
    std::snprintf(timestamp.data(), timestamp.size(), "%s", "10:07:03.045");
    char line[kMaxTransitionLineSize];

    std::size_t length = formatTransitionLine(line, timestamp, 4, "vive_tracker_waist",
                                              "LHR-1234", Transition::Lost);
    // The string is cut by the returned length, which therefore counts the newline but no
    // terminating NUL.
    EXPECT_EQ(std::string(line, length), "10:07:03.045 #4 [vive_tracker_waist|LHR-1234] LOST !\n");

    length = formatTransitionLine(line, timestamp, 63, "knuckles", "", Transition::Tracking);
    EXPECT_EQ(std::string(line, length), "10:07:03.045 #63 [knuckles|] Tracking\n");

    // The longest texts a read can yield still fit the line buffer.
    const std::string longest(1024, 'x');
    length = formatTransitionLine(line, timestamp, 12, longest, longest, Transition::Tracking);
    // In order: the time, " #12", " [", the two texts around the bar, "] Tracking" and the
    // newline, 2078 in all. Tracking is used because it is longer than "LOST !".
    EXPECT_EQ(length, 12 + 4 + 2 + 1024 + 1 + 1024 + 10 + 1u);
}

TEST(TransitionLine, RuntimeTextsAreSafeToPrint)
{
    TimestampText timestamp{};
    std::snprintf(timestamp.data(), timestamp.size(), "%s", "10:07:03.045");
    char line[kMaxTransitionLineSize];
    // The NUL row gives its length of 3, since a string made from the literal alone would end
    // after "a".
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "plain"},
        // clear screen, window title, carriage return, backspace, NUL, the last of the controls
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        {"LHR-1\rLHR-2\b", "LHR-1\\x0dLHR-2\\x08"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1f\x7f", "\\x1f\\x7f"},
        // the bytes from 0x20 on, a backslash and UTF-8 (valid or not) are printed as they are
        {" ~\\Zo\xc3\xab\x80\xff", " ~\\Zo\xc3\xab\x80\xff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::size_t length =
            formatTransitionLine(line, timestamp, 4, c.text, c.text, Transition::Lost);
        EXPECT_EQ(std::string(line, length),
                  "10:07:03.045 #4 [" + c.shown + "|" + c.shown + "] LOST !\n");
    }

    // Two texts of nothing but controls still fit the line buffer.
    const std::string controls(1024, '\x1b');
    const std::size_t length =
        formatTransitionLine(line, timestamp, 12, controls, controls, Transition::Tracking);
    // An escaped byte takes four characters, so each text grows to 4096 and the line to 8222,
    // which kMaxTransitionLineSize must have room for.
    EXPECT_EQ(length, 12 + 4 + 2 + 4 * 1024 + 1 + 4 * 1024 + 10 + 1u);
}

} // namespace
