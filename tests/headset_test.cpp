#include "monitor/headset/headset.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t bit(vr::TrackedDeviceIndex_t index)
{
    return std::uint64_t{1} << index;
}

// Two hand controllers, a spare left controller and a waist tracker, all watched; the right
// controller at index 2 was switched off this cycle.
CycleDevices handMadeTable()
{
    CycleDevices devices;
    devices.slots[1] = LeftHand;
    devices.slots[2] = RightHand;
    devices.slots[3] = Waist;
    devices.slots[4] = LeftHand;
    devices.controllers = bit(1) | bit(2) | bit(4);
    devices.watched = bit(1) | bit(3) | bit(4);
    devices.watchedBefore = bit(1) | bit(2) | bit(3) | bit(4);
    devices.batteries[2] = {true, true, false, 0.07f};
    return devices;
}

TEST(HeadsetAlerts, SwitchedOffAlertNamesTheDeviceAsLastWatched)
{
    const CycleDevices devices = handMadeTable();
    ASSERT_TRUE(isGone(devices, 2));
    const Alert hand = switchedOffAlert(devices, 2);
    EXPECT_EQ(hand.kind, AlertKind::SwitchedOff);
    EXPECT_EQ(hand.slots, LostMask{1} << RightHand);
    EXPECT_EQ(hand.index, 2u);
    EXPECT_TRUE(hand.handController);
    EXPECT_EQ(hand.percent, 7);

    const Alert tracker = switchedOffAlert(devices, 3);
    EXPECT_EQ(tracker.slots, LostMask{1} << Waist);
    EXPECT_FALSE(tracker.handController);
    EXPECT_EQ(tracker.percent, -1); // no level read
}

// Felt only in the watched controllers of the hands the alert names: a gone controller never
// is, and a tracker never is.
TEST(HeadsetAlerts, HapticsGoToTheWatchedControllersOfTheAlertsHands)
{
    const CycleDevices devices = handMadeTable();
    struct Case {
        AlertKind kind;
        LostMask slots;
        bool handController;
        std::uint64_t felt;
    };
    const Case cases[] = {
        {AlertKind::Lost, LostMask{1} << LeftFoot, false, bit(1) | bit(4)},
        {AlertKind::Lost, LostMask{1} << RightFoot, false, 0}, // the right controller is gone
        {AlertKind::Lost, LostMask{1} << Waist, false, bit(1) | bit(4)},
        // The gone right hand's own alert is felt in the left one.
        {AlertKind::SwitchedOff, LostMask{1} << RightHand, true, bit(1) | bit(4)},
        {AlertKind::Battery, LostMask{1} << LeftHand, false, bit(1) | bit(4)},
    };
    for (const Case& c : cases) {
        Alert alert;
        alert.kind = c.kind;
        alert.slots = c.slots;
        alert.handController = c.handController;
        EXPECT_EQ(hapticControllersFor(devices, alert), c.felt)
            << "kind " << static_cast<int>(c.kind) << ", slots " << c.slots;
    }

    CycleDevices none;
    Alert lost;
    lost.slots = LostMask{1} << Waist;
    EXPECT_EQ(hapticControllersFor(none, lost), 0u);
}

} // namespace
