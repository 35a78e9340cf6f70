/*
 * Checks the advice drawn from a recorded session. The tests join fixture lines into a record,
 * have pageOf read it, and look at the outcome in two forms: the suggestions whatToTry returns for
 * the first session, and the list items in the page's HTML. Times are in milliseconds, and the
 * advice depends on how events overlap, repeat and add up, so moving one time in a row can change
 * what is expected.
 */
#include "report/what_to_try.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace report_fixture;

// Two devices of one type and slot, told apart by index and serial, for the rows in which a slot
// is shared.
const Device kWaist{5, "Waist", "vive_tracker_waist", "LHR-W"};
const Device kSpareWaist{6, "Waist", "vive_tracker_waist", "LHR-W2"};
/// A tracker whose type names no body part: it counts as the left hand.
const Device kRoleless{11, "LeftHand", "vive_tracker", "LHR-X"};

/// Per suggestion, its devices' indices and a few words of it.
std::vector<std::pair<std::vector<int>, std::string>> suggestionsOf(const std::string& record)
{
    const Page page = pageOf(record);
    std::vector<std::pair<std::vector<int>, std::string>> found;
    for (const Suggestion& suggestion : whatToTry(page.sessions.at(0))) {
        std::vector<int> indices;
        // The suggestion holds positions in the session's device list, not device indices: kWaist
        // comes out as 5 wherever it stands in that list.
        for (const std::uint32_t device : suggestion.devices)
            indices.push_back(static_cast<int>(page.files[0].sessions[0].devices[device].index));
        found.emplace_back(indices, suggestion.text);
    }
    return found;
}

TEST(WhatToTry, DrawnFromWhatHappened)
{
    // These four track from 0 on in each row, so a device that a row adds to LeftHand or Waist
    // finds a tracking partner in its slot.
    const std::string start = startLine() + deviceLine(0, kHand, "tracking") +
                              deviceLine(0, kLeftFoot, "tracking") +
                              deviceLine(0, kRightFoot, "tracking") + deviceLine(0, kWaist, "tracking");
    const struct {
        const char* name;
        // The sharing rows add up the time in which one device tracked while the other was lost.
        // Lost from 1000 to 4000 and from 5000 to 7000 makes 3 + 2 = 5.0 s and is reported; 2 s of
        // one device and 2.9 s of the other make 4.9 s and are not. The spare waist, off from 1000
        // until the end at 9000, would pass 5 s if off counted as lost.
        std::string lines;
        // One entry per suggestion. Two devices out of range share one, {3, 5}, with their losses
        // counted together, while two switched off get one each, {1} and {5}. Losses at 5000 and
        // 5100 still count as together, and the devices of both occasions merge into {3, 4, 5}.
        std::vector<std::vector<int>> devices;
        // Needs as many entries as devices, because the loop below uses one index for both.
        std::vector<const char*> words;
    } rows[] = {
        {"nothing happened", "", {}, {}},
        {"lost, but not out of range, alone",
         deviceLine(1000, kHand, "lost", "Calibrating_InProgress") + deviceLine(1500, kHand, "tracking") +
             deviceLine(3000, kHand, "lost") + deviceLine(3500, kHand, "tracking"),
         {},
         {}},
        {"out of range, either kind",
         deviceLine(1000, kLeftFoot, "lost", "Running_OutOfRange") +
             deviceLine(1500, kLeftFoot, "tracking", "Running_OK") +
             deviceLine(3000, kWaist, "lost", "Calibrating_OutOfRange") +
             deviceLine(3500, kWaist, "tracking", "Running_OK"),
         {{3, 5}},
         {"LeftFoot #3 and Waist #5: they lost tracking out of range twice"}},
        {"switched off flat, and with charge left",
         batteryLine(10, kHand, 0.10) + batteryLine(10, kWaist, 0.45) + deviceLine(1000, kHand, "off") +
             deviceLine(2000, kWaist, "off"),
         {{1}, {5}},
         {"Charge LeftHand #1 before the next session: it switched off at 10 %",
          "Waist #5 switched off with charge left (45 %): move the radio dongle"}},
        {"switched off, battery not known", deviceLine(1000, kHand, "off"), {}, {}},
        {"lost together",
         deviceLine(1000, kLeftFoot, "lost") + deviceLine(1000, kRightFoot, "lost") +
             deviceLine(1200, kLeftFoot, "tracking") + deviceLine(1200, kRightFoot, "tracking") +
             deviceLine(5000, kWaist, "lost") + deviceLine(5100, kLeftFoot, "lost"),
         {{3, 4, 5}},
         {"LeftFoot #3, RightFoot #4 and Waist #5 were lost together twice: look at what they "
          "share, a base station"}},
        {"a tracker without a role, lost while the left controller tracks",
         deviceLine(0, kRoleless, "tracking") + deviceLine(1000, kRoleless, "lost") +
             deviceLine(4000, kRoleless, "tracking") + deviceLine(5000, kRoleless, "lost") +
             deviceLine(7000, kRoleless, "tracking"),
         {{1, 11}},
         {"LeftHand #11 (vive_tracker, a type that names no body part) shares the LeftHand slot "
          "with LeftHand #1: for 5.0 s one was tracking while the other was lost, so the avatar "
          "showed LeftHand lost"}},
        {"apart for less than 5 s in all",
         deviceLine(0, kRoleless, "tracking") + deviceLine(1000, kRoleless, "lost") +
             deviceLine(3000, kRoleless, "tracking") + deviceLine(5000, kHand, "lost") +
             deviceLine(7900, kHand, "tracking"),
         {},
         {}},
        {"both lost at once is not apart",
         deviceLine(0, kRoleless, "tracking") + deviceLine(1000, kRoleless, "lost") +
             deviceLine(1000, kHand, "lost"),
         {{1, 11}},
         {"were lost together once"}},
        {"switched off is not lost",
         deviceLine(0, kSpareWaist, "tracking") + deviceLine(1000, kSpareWaist, "off"), {}, {}},
        {"two trackers of one role",
         deviceLine(0, kSpareWaist, "lost") + deviceLine(6000, kSpareWaist, "tracking"),
         {{5, 6}},
         {"Waist #5 and Waist #6 share the Waist slot: for 6.0 s one was tracking while the other "
          "was lost, so the avatar showed Waist lost and the console repeated both lines every "
          "poll. Switch off the spare one, or give it another role"}},
    };
    for (const auto& row : rows) {
        const auto found = suggestionsOf(start + row.lines + endLine(9000));
        // Ends the test on a wrong count, since the loop would otherwise read past the row's
        // expectations.
        ASSERT_EQ(found.size(), row.devices.size()) << row.name;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].first, row.devices[i]) << row.name;
            EXPECT_NE(found[i].second.find(row.words[i]), std::string::npos)
                << row.name << "\n  gave: " << found[i].second;
        }
    }
}

TEST(WhatToTry, NamesEachProblemOfEachAvatarAsLastRead)
{
    // The last reading of avtr_fixed, 26 of 26, replaces its 0 of 26 and leaves nothing to
    // suggest. avtr_a fills all four lists: wrong type, sent only with an option, unknown name,
    // and absent from the stored configuration.
    const std::string record =
        startLine() + deviceLine(0, kHand, "tracking") +
        avatarLine(100, "avtr_fixed", 0, 26) +
        avatarLine(200, "avtr_a", 2, 26, {"OSClstrk/LeftFoot"},
                   {"OSClstrk/Waist", "OSClstrk/WaistBattery"}, {"OSClstrk/LeftFeet"},
                   {"OSClstrk/Chest", "OSClstrk"}) +
        avatarLine(300, "avtr_none", 0, 1) + avatarLine(400, "avtr_fixed", 26, 26) +
        endLine(9000);
    std::vector<std::string> texts;
    for (const auto& found : suggestionsOf(record)) {
        // Advice about an avatar names no device, and the one device here keeps tracking, so it
        // adds no advice of its own.
        EXPECT_TRUE(found.first.empty()) << found.second;
        texts.push_back(found.second);
    }
    // Fixes order and wording. Names that need an option get a suggestion each, as the options
    // differ, while the two absent names share one: five for avtr_a, one for avtr_none.
    EXPECT_EQ(texts,
              (std::vector<std::string>{
                  "Avatar avtr_a: OSClstrk/LeftFoot has another type than trackwatch sends; make "
                  "OSClstrk an Int, the body parts and LowBattery Bools and the batteries Floats.",
                  "Avatar avtr_a has OSClstrk/Waist, which trackwatch sends only with "
                  "--slot-params: add it.",
                  "Avatar avtr_a has OSClstrk/WaistBattery, which trackwatch sends only with "
                  "--battery: add it.",
                  "Avatar avtr_a: OSClstrk/LeftFeet is not a parameter trackwatch sends; spell "
                  "them as the avatar parameters guide does, letter case included.",
                  "Avatar avtr_a: its stored OSC configuration lacks OSClstrk/Chest and OSClstrk, "
                  "so the avatar application drops them; reset the avatar's OSC configuration in "
                  "the application.",
                  "Avatar avtr_none has none of the parameters trackwatch sends: add them to the "
                  "avatar (the avatar parameters guide lists them).",
              }));

    const Page page = pageOf(record);
    const auto items = elements(page.html, "li");
    const auto listed = std::count_if(items.begin(), items.end(), [](const Attributes& li) {
        return li.count("data-avatar") > 0;
    });
    // Four readings but three avatars: both readings of avtr_fixed make one item.
    EXPECT_EQ(listed, 3);
    EXPECT_NE(page.html.find("avtr_fixed takes 26 of the 26 parameters trackwatch sends"),
              std::string::npos);
}

TEST(WhatToTry, OnThePageEachWithItsDevices)
{
    const Page page = pageOf(nineSeconds());
    const auto items = elements(page.html, "li");
    ASSERT_FALSE(items.empty());
    // The attribute holds device indices parted by a space, and the match also fixes this
    // suggestion as the first in the list.
    EXPECT_NE(page.html.find("<ul class=\"try\">\n<li data-devices=\"3 4\">LeftFoot #3 and "
                             "RightFoot #4 were lost together once"),
              std::string::npos);
    // Nothing to try, no list.
    EXPECT_EQ(pageOf(startLine() + deviceLine(0, kHand, "tracking") + endLine(10))
                  .html.find("class=\"try\""),
              std::string::npos);
}

} // namespace
