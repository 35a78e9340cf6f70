// What the remembered devices say is missing, in the lines' exact words.

#include "monitor/missing/missing_devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The driver, the empty field and the final 0 are the same for each device, as these tests vary
// only serial, class, body part and date. Connected devices leave the date empty, so a date in an
// expected line can only come from the remembered list.
RememberedDevice device(const std::string& serial, RememberedClass deviceClass,
                        const std::string& bodyPart, const std::string& lastSeen = "")
{
    return {serial, deviceClass, bodyPart, "lighthouse", "", lastSeen, 0};
}

// Keeps the order in which findMissingBodyParts returns the parts, so the expected lists check
// that order too.
std::vector<std::string> bodyPartLines(const std::vector<RememberedDevice>& remembered,
                                       const std::vector<RememberedDevice>& connected)
{
    std::vector<std::string> lines;
    for (const MissingBodyPart& missing : findMissingBodyParts(remembered, connected))
        lines.push_back(missingBodyPartText(missing));
    return lines;
}

TEST(MissingDevices, ABodyPartWithNoDeviceNamesTheOneLastSeenThere)
{
    // LeftFoot has two remembered trackers; the one seen on 2026-12-31 must be named, not the one
    // from 2026-11-03. LHB-1 is not connected either, but a base station has no body part and
    // gives no line here.
    const std::vector<RememberedDevice> remembered = {
        device("LHR-WAIST", RememberedClass::Tracker, "Waist", "2027-01-01"),
        device("LHR-LF-OLD", RememberedClass::Tracker, "LeftFoot", "2026-11-03"),
        device("LHR-LF", RememberedClass::Tracker, "LeftFoot", "2026-12-31"),
        device("CTRL-R", RememberedClass::Controller, "RightHand", "2026-12-24"),
        device("LHR-CHEST", RememberedClass::Tracker, "Chest", "2027-01-01"),
        device("LHB-1", RememberedClass::BaseStation, "", "2027-01-01"),
    };
    const std::vector<RememberedDevice> connected = {
        device("LHR-WAIST", RememberedClass::Tracker, "Waist"),
        // another serial in the chest: the chest is there
        device("LHR-NEW", RememberedClass::Tracker, "Chest"),
        // a remembered serial now in another part leaves its old part empty
        device("LHR-LF", RememberedClass::Tracker, "RightFoot"),
    };
    // RightHand comes before LeftFoot although it is remembered later, so the lines do not follow
    // the remembered list. The noun follows the class of the remembered device: controller or
    // tracker.
    EXPECT_EQ(bodyPartLines(remembered, connected),
              (std::vector<std::string>{
                  "no RightHand controller yet (CTRL-R was the RightHand on 2026-12-24)",
                  "no LeftFoot tracker yet (LHR-LF was the LeftFoot on 2026-12-31)",
              }));
    EXPECT_TRUE(bodyPartLines({}, connected).empty());
    EXPECT_TRUE(bodyPartLines(remembered, remembered).empty());
    // A serial read from a file cannot put control characters into a line.
    EXPECT_EQ(bodyPartLines({device("A\nB\x1b", RememberedClass::Tracker, "Waist", "2027-01-01")}, {}),
              (std::vector<std::string>{"no Waist tracker yet (A\\x0aB\\x1b was the Waist on 2027-01-01)"}));
}

TEST(MissingDevices, BaseStationsSeenOfTheRememberedWithTheLatestDateOfTheMissing)
{
    // The dates differ so that the one shown reveals which stations were considered, and the
    // tracker must not enter the count of three.
    const std::vector<RememberedDevice> remembered = {
        device("LHB-1", RememberedClass::BaseStation, "", "2027-01-01"),
        device("LHB-2", RememberedClass::BaseStation, "", "2026-12-30"),
        device("LHB-3", RememberedClass::BaseStation, "", "2026-12-31"),
        device("LHR-1", RememberedClass::Tracker, "Waist", "2027-01-01"),
    };
    MissingBaseStations found;
    // LHB-9 is connected but was never remembered, so it adds to neither number: 1 of 3. LHB-1 is
    // present, so its later date is passed over and 2026-12-31, the latest of LHB-2 and LHB-3, is
    // shown.
    ASSERT_TRUE(findMissingBaseStations(
        remembered, {device("LHB-1", RememberedClass::BaseStation, ""), device("LHB-9", RememberedClass::BaseStation, "")},
        found));
    EXPECT_EQ(missingBaseStationsText(found), "1 of 3 base stations (LHB-2, LHB-3 missing; seen on 2026-12-31)");
    // The same object is filled again and must hold nothing from the first call. With LHB-1 now
    // missing as well, the date moves to 2027-01-01.
    ASSERT_TRUE(findMissingBaseStations(remembered, {}, found));
    EXPECT_EQ(missingBaseStationsText(found),
              "0 of 3 base stations (LHB-1, LHB-2, LHB-3 missing; seen on 2027-01-01)");
    // False means there is nothing to report: here no station is missing, and below none is
    // remembered at all.
    EXPECT_FALSE(findMissingBaseStations(remembered, remembered, found));
    EXPECT_FALSE(findMissingBaseStations({remembered[3]}, {}, found));
}

} // namespace
