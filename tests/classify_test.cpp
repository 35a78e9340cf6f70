#include "classify.h"

#include "scenario.h"
#include "standin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TrackerCase {
    const char* controllerType;
    BodySlot expected;
};

// Each row: a controller type text and the slot a generic tracker with it gets.
const TrackerCase kTrackerCases[] = {
    // what tracker drivers report for each body role
    {"vive_tracker_left_foot", LeftFoot},
    {"vive_tracker_right_foot", RightFoot},
    {"vive_tracker_left_knee", LeftKnee},
    {"vive_tracker_right_knee", RightKnee},
    {"vive_tracker_left_elbow", LeftElbow},
    {"vive_tracker_right_elbow", RightElbow},
    {"vive_tracker_left_shoulder", LeftShoulder},
    {"vive_tracker_right_shoulder", RightShoulder},
    {"vive_tracker_waist", Waist},
    {"vive_tracker_chest", Chest},
    // the bare endings classify alike
    {"left_foot", LeftFoot},
    {"right_shoulder", RightShoulder},
    {"waist", Waist},
    {"chest", Chest},
    // the fifth-last character wins over the ending: wrists are Waist
    {"vive_tracker_left_wrist", Waist},
    {"vive_tracker_right_wrist", Waist},
    // ankles end in "e" without an "f" seventh from the end
    {"vive_tracker_left_ankle", RightKnee},
    {"vive_tracker_right_ankle", RightKnee},
    // no role, or roles that stand for no body part: the catch-all slot
    {"vive_tracker", LeftHand},
    {"vive_tracker_handed", LeftHand},
    {"vive_tracker_camera", LeftHand},
    {"vive_tracker_keyboard", LeftHand},
    {"abcdefghijkl", LeftHand},
    // case matters
    {"vive_tracker_WAIST", LeftHand},
    {"vive_tracker_LEFT_FOOT", LeftHand},
    // texts shorter than the positions the rules test
    {"", LeftHand},
    {"t", RightFoot},        // ends in t, nothing seventh from the end
    {"e", RightKnee},
    {"w", RightElbow},
    {"wxxxx", Waist},        // exactly five characters
    {"xxxx", LeftHand},      // one short of the fifth
    {"fxxxxxt", LeftFoot},   // exactly seven
    {"fxxxxxxw", LeftElbow}, // exactly eight
    {"fxxxxxxxxxx", LeftShoulder}, // exactly eleven
    {"hxxxxxxxxxx", RightShoulder},
    {"xxxxxxxxxx", LeftHand}, // ten: the shoulder rules have nothing to test
};

TEST(Classify, TrackerTypeTexts)
{
    for (const TrackerCase& row : kTrackerCases)
        EXPECT_EQ(slotForTrackerType(row.controllerType), row.expected)
            << "controller type \"" << row.controllerType << "\"";
}

TEST(Classify, TrackerTestsNeverReadBeforeTheText)
{
    // Each text is a window at the end of a larger buffer, one character short of the place a
    // rule tests; the buffer's bytes before the window are that rule's character, so a rule
    // that reads past the window's start gives another slot.
    const struct {
        const char* text;
        char before;
        BodySlot expected;
        BodySlot ifReadBefore;
    } rows[] = {
        {"", 't', LeftHand, RightFoot},                // last character
        {"xxxx", 'w', LeftHand, Waist},                // fifth from the end
        {"xxxx", 'c', LeftHand, Chest},
        {"xxxxxt", 'f', RightFoot, LeftFoot},          // seventh
        {"xxxxxe", 'f', RightKnee, LeftKnee},
        {"xxxxxxw", 'f', RightElbow, LeftElbow},       // eighth
        {"xxxxxxxxxx", 'f', LeftHand, LeftShoulder},   // eleventh
        {"xxxxxxxxxx", 'h', LeftHand, RightShoulder},
    };
    for (const auto& row : rows) {
        const std::string text = row.text;
        const std::string buffer = std::string(16, row.before) + text;
        const std::string_view window(buffer.data() + 16, text.size());
        // The same text with one more character in front: what reading before would see.
        const std::string_view reachingBefore(buffer.data() + 15, text.size() + 1);
        ASSERT_EQ(slotForTrackerType(reachingBefore), row.ifReadBefore) << "\"" << text << "\"";
        EXPECT_EQ(slotForTrackerType(window), row.expected)
            << "\"" << text << "\" after '" << row.before << "'";
    }
}

TEST(Classify, ControllerRoles)
{
    const struct {
        vr::ETrackedControllerRole role;
        BodySlot expected;
    } rows[] = {
        {vr::TrackedControllerRole_Invalid, LeftHand},
        {vr::TrackedControllerRole_LeftHand, LeftHand},
        {vr::TrackedControllerRole_RightHand, RightHand},
        {vr::TrackedControllerRole_OptOut, LeftHand},
        {vr::TrackedControllerRole_Treadmill, LeftHand},
        {vr::TrackedControllerRole_Stylus, LeftHand},
        {static_cast<vr::ETrackedControllerRole>(6), LeftHand}, // a role newer than this SDK
    };
    for (const auto& row : rows)
        EXPECT_EQ(slotForControllerRole(row.role), row.expected) << "role " << row.role;
}

TEST(Classify, ControllersAskTheRuntimeAndIgnoreTheirTypeText)
{
    standin::System system;
    std::string error;
    system.scenario = standin::parseScenario("device 1 class=2 role=2\n"
                                             "device 2 class=2 role=1\n"
                                             "device 3 class=2 role=0\n",
                                             error);
    ASSERT_EQ(error, "");
    ++system.frame;

    // Texts that would put a tracker elsewhere change nothing for a controller.
    EXPECT_EQ(classifyDevice(&system, vr::TrackedDeviceClass_Controller, 1, "vive_tracker_waist"),
              RightHand);
    EXPECT_EQ(classifyDevice(&system, vr::TrackedDeviceClass_Controller, 2, "vive_tracker_chest"),
              LeftHand);
    EXPECT_EQ(classifyDevice(&system, vr::TrackedDeviceClass_Controller, 3,
                             "vive_tracker_right_foot"),
              LeftHand);
    // A tracker is never asked for a role: its text alone decides, even a controller's text
    // ("knuckles" has a "c" fifth from the end).
    EXPECT_EQ(classifyDevice(&system, vr::TrackedDeviceClass_GenericTracker, 1, "knuckles"),
              Chest);
}

} // namespace
