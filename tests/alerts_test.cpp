/*
 * Feeds hand-made cycles to noteSlotAlerts and hand-made alerts to formatAlertText and alertSides,
 * and compares the answers with fixed ones. The first test keeps one LossWatch through all cycles
 * of a row, because an alert depends on what earlier cycles left in it: when a loss began and
 * whether it was announced. The text and side tests need no such state, as each alert is judged
 * alone.
 */
#include "monitor/headset/alerts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr LostMask bit(BodySlot slot)
{
    return LostMask{1} << slot;
}

// Cycles of one session, each with what its console lines said and its lost mask, and the
// alerts each must bring.
TEST(SlotAlerts, ALossAlertsOnceAfterTwoSecondsAndTrackingAgainAfterIt)
{
    // The two line masks are events, set in a cycle whose console has such a line; lost is the
    // state, set while the slot has a lost device. The last two masks are the answers expected
    // from that same cycle.
    struct Cycle {
        // Counted from the start of the row, not from the loss: a loss at 200 is due at 2200, so
        // 2199 brings nothing.
        int ms;
        LostMask lostLines;
        LostMask trackingLines;
        LostMask lost;
        LostMask lostAlert;
        LostMask backAlert;
    };
    const LostMask foot = bit(LeftFoot);
    const LostMask waist = bit(Waist);
    // The two seconds run from the LOST line, and only while the lost mask keeps the slot. A slot
    // that leaves the mask before its alert is forgotten, so being lost again at 3000 without a
    // new line stays silent. Once alerted, it is remembered through a switch-off, and the tracking
    // line at 8000 still brings the back alert. In a shared slot a tracking line does not end the
    // loss while the mask holds the slot; back comes at 2400, when the mask is clear.
    const struct {
        const char* name;
        std::vector<Cycle> cycles;
    } rows[] = {
        {"lost 2 s, then back",
         {{0, 0, foot, 0, 0, 0},
          {200, foot, 0, foot, 0, 0},
          {2000, 0, 0, foot, 0, 0},
          {2199, 0, 0, foot, 0, 0},
          {2200, 0, 0, foot, foot, 0},
          {2400, 0, 0, foot, 0, 0},   // one alert per loss
          {9000, 0, 0, foot, 0, 0},
          {9200, 0, foot, 0, 0, foot},
          {9400, 0, 0, 0, 0, 0}}},
        {"shorter than 2 s: nothing, not even when back",
         {{0, foot, 0, foot, 0, 0}, {1999, 0, foot, 0, 0, 0}, {4000, 0, 0, 0, 0, 0}}},
        {"a long interval: the first cycle at least 2 s on",
         {{0, foot, 0, foot, 0, 0}, {5000, 0, 0, foot, foot, 0}}},
        {"its device switched off within the 2 s: no lost alert, later nothing either",
         {{0, foot, 0, foot, 0, 0}, {1000, 0, 0, 0, 0, 0}, {3000, 0, 0, foot, 0, 0},
          {5000, 0, foot, 0, 0, 0}}},
        {"switched off after its alert, then tracking again",
         {{0, foot, 0, foot, 0, 0}, {2000, 0, 0, foot, foot, 0}, {3000, 0, 0, 0, 0, 0},
          {8000, 0, foot, 0, 0, foot}}},
        {"lost again after back: a new loss, a new alert",
         {{0, foot, 0, foot, 0, 0}, {2000, 0, 0, foot, foot, 0}, {2200, 0, foot, 0, 0, foot},
          {2400, foot, 0, foot, 0, 0}, {4400, 0, 0, foot, foot, 0}}},
        {"lost from its first sighting (no LOST ! line): nothing",
         {{0, 0, 0, waist, 0, 0}, {5000, 0, 0, waist, 0, 0}}},
        {"two slots reaching 2 s in one cycle make one alert",
         {{0, foot | waist, 0, foot | waist, 0, 0}, {2000, 0, 0, foot | waist, foot | waist, 0},
          {2200, 0, foot | waist, 0, 0, foot | waist}}},
        {"slots counted apart",
         {{0, foot, 0, foot, 0, 0}, {1000, waist, 0, foot | waist, 0, 0},
          {2000, 0, 0, foot | waist, foot, 0}, {3000, 0, 0, foot | waist, waist, 0}}},
        {"a slot shared by a tracked and a lost device says both lines and stays lost",
         {{0, waist, waist, waist, 0, 0}, {1000, waist, waist, waist, 0, 0},
          {2000, waist, waist, waist, waist, 0}, {2200, waist, waist, waist, 0, 0},
          {2400, 0, waist, 0, 0, waist}}},
        {"hands never alert",
         {{0, bit(LeftHand) | bit(RightHand), 0, bit(LeftHand) | bit(RightHand), 0, 0},
          {5000, 0, 0, bit(LeftHand) | bit(RightHand), 0, 0},
          {5200, 0, bit(LeftHand), 0, 0, 0}}},
    };
    for (const auto& row : rows) {
        // A new watch for each row, made outside the cycle loop: its state must last from cycle to
        // cycle but not reach the next row.
        LossWatch watch;
        const std::chrono::steady_clock::time_point start{std::chrono::hours(1)};
        for (std::size_t i = 0; i < row.cycles.size(); ++i) {
            const Cycle& cycle = row.cycles[i];
            const SlotAlerts alerts =
                noteSlotAlerts(watch, cycle.lostLines, cycle.trackingLines, cycle.lost,
                               start + std::chrono::milliseconds(cycle.ms));
            EXPECT_EQ(alerts.lost, cycle.lostAlert) << row.name << ", cycle " << i;
            EXPECT_EQ(alerts.back, cycle.backAlert) << row.name << ", cycle " << i;
        }
    }
}

// A percent of -1 leaves the battery out of the text, while 0 is a real level and is written as
// "battery 0 %".
Alert alertOf(AlertKind kind, LostMask slots, bool handController = false, int percent = -1)
{
    Alert alert;
    alert.kind = kind;
    alert.slots = slots;
    alert.handController = handController;
    alert.percent = percent;
    return alert;
}

TEST(Alerts, TextsAndSides)
{
    const std::uint8_t left = kLeftHandSide;
    const std::uint8_t right = kRightHandSide;
    const struct {
        Alert alert;
        const char* text;
        std::uint8_t sides;
    } rows[] = {
        {alertOf(AlertKind::Lost, bit(LeftFoot)), "LeftFoot lost", left},
        // In the order of the slots, whatever order they were lost in.
        {alertOf(AlertKind::Lost, bit(Waist) | bit(LeftFoot)), "LeftFoot, Waist lost",
         left | right},
        {alertOf(AlertKind::Lost, bit(RightKnee) | bit(RightElbow)),
         "RightElbow, RightKnee lost", right},
        {alertOf(AlertKind::Lost, bit(Chest)), "Chest lost", left | right},
        {alertOf(AlertKind::Back, bit(LeftShoulder)), "LeftShoulder tracking again", left},
        {alertOf(AlertKind::Back, bit(LeftFoot) | bit(RightFoot)),
         "LeftFoot, RightFoot tracking again", left | right},
        {alertOf(AlertKind::SwitchedOff, bit(RightFoot)), "RightFoot switched off", right},
        {alertOf(AlertKind::SwitchedOff, bit(LeftFoot), false, 4),
         "LeftFoot switched off (battery 4 %)", left},
        {alertOf(AlertKind::SwitchedOff, bit(Waist), false, 0), "Waist switched off (battery 0 %)",
         left | right},
        // A hand controller's own switch-off is felt in the other hand.
        {alertOf(AlertKind::SwitchedOff, bit(LeftHand), true), "LeftHand switched off", right},
        {alertOf(AlertKind::SwitchedOff, bit(RightHand), true, 12),
         "RightHand switched off (battery 12 %)", left},
        // A tracker in the left hand's slot is no hand controller.
        {alertOf(AlertKind::SwitchedOff, bit(LeftHand), false), "LeftHand switched off", left},
        {alertOf(AlertKind::Battery, bit(LeftFoot), false, 10), "LeftFoot battery 10 %", left},
        {alertOf(AlertKind::Battery, bit(RightHand), false, 5), "RightHand battery 5 %", right},
    };
    for (const auto& row : rows) {
        char text[256];
        // With no zero bytes in the buffer beforehand, the string read back below ends in the
        // right place only if formatAlertText writes the terminator itself.
        std::memset(text, 'x', sizeof text);
        const std::size_t length = formatAlertText(row.alert, text, sizeof text);
        EXPECT_EQ(std::string(text), row.text);
        EXPECT_EQ(length, std::string(row.text).size()) << row.text;
        EXPECT_EQ(alertSides(row.alert), row.sides) << row.text;
    }
}

TEST(Alerts, TextIsCutToItsBuffer)
{
    Alert every = alertOf(AlertKind::Lost, (LostMask{1} << kBodySlotCount) - 1);
    char text[16];
    std::memset(text, 'x', sizeof text);
    // Sixteen bytes hold 15 characters and the terminator: "LeftHand, " takes 10 and "Right" the
    // other 5. The result is the length written, not the length the full text would have had.
    EXPECT_EQ(formatAlertText(every, text, sizeof text), 15u);
    EXPECT_EQ(std::string(text), "LeftHand, Right");
}

} // namespace
