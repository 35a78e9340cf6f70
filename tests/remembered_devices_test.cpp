// devices.json: what a damaged file is, the text written, and what a counted session makes of
// the list.

#include "monitor/missing/remembered_devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fills in the tracking system and model with fixed values, so a test spells out only what it
// varies. Entries that stand for sightings in a session pass an empty lastSeen and leave missed at
// 0, because mergeCountedSession takes the session's date as its own argument.
RememberedDevice device(const std::string& serial, RememberedClass deviceClass,
                        const std::string& bodyPart, const std::string& lastSeen, int missed = 0)
{
    return {serial, deviceClass, bodyPart, "lighthouse", "VIVE Tracker 3.0", lastSeen, missed};
}

// Joins serial, date and missed count, as in "B:2026-12-20:2", so one comparison checks these and
// the order of the list together. Body part and model are left out and need their own
// expectations.
std::vector<std::string> serials(const std::vector<RememberedDevice>& devices)
{
    std::vector<std::string> out;
    for (const RememberedDevice& d : devices)
        out.push_back(d.serial + ":" + d.lastSeen + ":" + std::to_string(d.missed));
    return out;
}

TEST(RememberedDevices, TheTextWrittenReadsBackAsTheSameList)
{
    // Between them the entries cover all three classes, quotes that must be escaped, a base
    // station with no body part, and missed counts of 0, 1 and 2.
    const std::vector<RememberedDevice> devices = {
        device("LHR-1", RememberedClass::Tracker, "LeftFoot", "2027-01-02"),
        device("LHR-2 \"quoted\"", RememberedClass::Controller, "RightHand", "2026-12-30", 2),
        {"LHB-1", RememberedClass::BaseStation, "", "lighthouse", "HTC V2-XD/XE", "2027-01-01", 1},
    };
    const std::string text = rememberedDevicesText(devices);
    // One device a line, so the file reads and diffs by device.
    EXPECT_EQ(text.substr(0, text.find('\n')), "{\"version\":1,\"devices\":[");
    // The newline in front and the comma and newline behind pin the entry to a line of its own,
    // and the single string also fixes the order of the keys.
    EXPECT_NE(text.find("\n{\"serial\":\"LHR-1\",\"class\":\"tracker\",\"body_part\":"
                        "\"LeftFoot\",\"tracking_system\":\"lighthouse\",\"model\":"
                        "\"VIVE Tracker 3.0\",\"last_seen\":\"2027-01-02\",\"missed\":0},\n"),
              std::string::npos)
        << text;
    std::vector<RememberedDevice> read;
    std::string reason;
    ASSERT_TRUE(parseRememberedDevices(text, read, reason)) << reason;
    // Has to stop the test on a mismatch, since the loop below indexes read by the size of
    // devices.
    ASSERT_EQ(read.size(), devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(read[i].serial, devices[i].serial);
        EXPECT_EQ(read[i].deviceClass, devices[i].deviceClass);
        EXPECT_EQ(read[i].bodyPart, devices[i].bodyPart);
        EXPECT_EQ(read[i].trackingSystem, devices[i].trackingSystem);
        EXPECT_EQ(read[i].model, devices[i].model);
        EXPECT_EQ(read[i].lastSeen, devices[i].lastSeen);
        EXPECT_EQ(read[i].missed, devices[i].missed);
    }
    // An empty list is a list; a text that is not UTF-8 is written, replaced.
    ASSERT_TRUE(parseRememberedDevices(rememberedDevicesText({}), read, reason));
    // read still held the three devices from the parse above, so this also shows that a successful
    // parse replaces the old content instead of adding to it.
    EXPECT_TRUE(read.empty());
    // The byte 0xFF never occurs in valid UTF-8. Only that the result parses is checked, not what
    // the byte was replaced with.
    const std::string odd = rememberedDevicesText(
        {device(std::string("LHR-\xff"), RememberedClass::Tracker, "Waist", "2027-01-02")});
    EXPECT_TRUE(parseRememberedDevices(odd, read, reason)) << reason;
}

TEST(RememberedDevices, ADamagedFileSaysWhatIsWrongAndGivesNoDevices)
{
    // A valid entry without tracking_system and model, which may be absent. With 7 after it the
    // reason names device 2, so devices are counted from 1 and one bad entry discards the good
    // ones before it.
    const std::string good = R"({"serial":"A","class":"tracker","body_part":"Waist","last_seen":"2027-01-02","missed":0})";
    // From the missing serial on, each row breaks a single field, so the expected reason does not
    // depend on the order in which fields are checked.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"", "not JSON"},
        {"{\"devices\":[", "not JSON"},
        {"[]", "no list of devices"},
        {"{\"devices\":{}}", "no list of devices"},
        {"{\"devices\":[" + good + ",7]}", "device 2: not an object"},
        {R"({"devices":[{"class":"tracker","body_part":"Waist","last_seen":"2027-01-02","missed":0}]})",
         "device 1: no serial"},
        {R"({"devices":[{"serial":"A","class":"hmd","body_part":"Waist","last_seen":"2027-01-02","missed":0}]})",
         "device 1: class is not controller, tracker or base_station"},
        {R"({"devices":[{"serial":"A","class":"tracker","body_part":"Tail","last_seen":"2027-01-02","missed":0}]})",
         "device 1: body_part is not a body part"},
        {R"({"devices":[{"serial":"A","class":"base_station","body_part":"Waist","last_seen":"2027-01-02","missed":0}]})",
         "device 1: body_part is not a body part"},
        {R"({"devices":[{"serial":"A","class":"tracker","body_part":"Waist","model":3,"last_seen":"2027-01-02","missed":0}]})",
         "device 1: tracking_system or model is not a text"},
        {R"({"devices":[{"serial":"A","class":"tracker","body_part":"Waist","last_seen":"2.1.2027","missed":0}]})",
         "device 1: last_seen is not a date"},
        {R"({"devices":[{"serial":"A","class":"tracker","body_part":"Waist","last_seen":"2027-01-02","missed":3}]})",
         "device 1: missed is not a count below 3"},
        {R"({"devices":[{"serial":"A","class":"tracker","body_part":"Waist","last_seen":"2027-01-02","missed":-1}]})",
         "device 1: missed is not a count below 3"},
    };
    for (const auto& c : cases) {
        // Starts with an entry in the list, so that finding it empty afterwards proves a failed
        // parse clears it.
        std::vector<RememberedDevice> read = {device("left over", RememberedClass::Tracker, "Waist", "x")};
        std::string reason;
        EXPECT_FALSE(parseRememberedDevices(c.text, read, reason)) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
        EXPECT_TRUE(read.empty()) << c.text;
    }
}

TEST(RememberedDevices, ACountedSessionRefreshesTheSeenAndCountsTheOthersMissed)
{
    const std::vector<RememberedDevice> remembered = {
        device("A", RememberedClass::Tracker, "LeftFoot", "2027-01-01"),
        device("B", RememberedClass::Tracker, "RightFoot", "2026-12-20", 1),
        device("C", RememberedClass::Tracker, "Waist", "2026-12-01", 2),     // third miss: gone
        device("D", RememberedClass::BaseStation, "", "2026-12-01", 2),      // seen again
    };
    // Differs from the earlier sighting of A in body part and model, which shows whose values are
    // kept.
    RememberedDevice movedA = device("A", RememberedClass::Tracker, "LeftKnee", "");
    movedA.model = "new model";
    const std::vector<RememberedDevice> seen = {
        device("E", RememberedClass::Controller, "LeftHand", ""),
        device("A", RememberedClass::Tracker, "LeftFoot", ""),
        device("D", RememberedClass::BaseStation, "", ""),
        movedA, // a later sighting of the same serial wins
        device("", RememberedClass::Tracker, "Chest", ""), // no serial: nothing to remember it by
    };
    const std::vector<RememberedDevice> merged = mergeCountedSession(remembered, seen, "2027-01-02");
    // B was not seen, so it keeps its old date and goes from 1 to 2 missed; C reaches 3 and is
    // dropped; D was at 2 but is seen, so it returns to 0. E comes last although it was sighted
    // first.
    EXPECT_EQ(serials(merged), (std::vector<std::string>{"A:2027-01-02:0", "B:2026-12-20:2",
                                                         "D:2027-01-02:0", "E:2027-01-02:0"}));
    EXPECT_EQ(merged[0].bodyPart, "LeftKnee");
    EXPECT_EQ(merged[0].model, "new model");

    // Three counted sessions in a row without a device forget it.
    std::vector<RememberedDevice> list = {device("F", RememberedClass::Tracker, "Chest", "2027-01-01")};
    // Each result is fed into the next call, so the missed count travels in the list itself: 1, 2,
    // then 3 and gone. The date stays the same throughout, so calls are counted, not days.
    for (int session = 1; session <= 3; ++session) {
        list = mergeCountedSession(list, {}, "2027-01-02");
        EXPECT_EQ(list.size(), session < 3 ? 1u : 0u) << session;
    }
}

TEST(RememberedDevices, AboveSixtyFourTheLongestUnseenGoFirst)
{
    std::vector<RememberedDevice> remembered;
    // Missed counts start at 0 or 1 and rise to at most 2 in the merge, so no entry is forgotten
    // for its misses. Only the limit removes any: 64 remembered and 3 new make 67, so three must
    // go.
    for (int i = 0; i < 64; ++i)
        remembered.push_back(device("R" + std::to_string(i), RememberedClass::Tracker, "Waist",
                                    i == 10 ? "2026-01-01" : i == 20 ? "2026-06-01" : "2026-12-01",
                                    i == 30 ? 1 : 0));
    const std::vector<RememberedDevice> seen = {
        device("N1", RememberedClass::Tracker, "Waist", ""),
        device("N2", RememberedClass::Tracker, "Waist", ""),
        device("N3", RememberedClass::Tracker, "Waist", ""),
    };
    const std::vector<RememberedDevice> merged = mergeCountedSession(remembered, seen, "2027-01-02");
    ASSERT_EQ(merged.size(), kRememberedDevicesMax);
    // Looks up by serial, so the test does not depend on the order of the trimmed list.
    const auto has = [&](const std::string& serial) {
        for (const RememberedDevice& d : merged)
            if (d.serial == serial)
                return true;
        return false;
    };
    // The two oldest dates, then among the equal dates the one missed most.
    EXPECT_FALSE(has("R10"));
    EXPECT_FALSE(has("R20"));
    // Shares its date with most of the list but stands at 2 missed after the merge, against 1 for
    // the others.
    EXPECT_FALSE(has("R30"));
    // Same date as R30 with one miss fewer, so it shows that the count decides between equal
    // dates.
    EXPECT_TRUE(has("R31"));
    // New devices carry the session's date, the latest in the list, so a full list still takes
    // them in.
    EXPECT_TRUE(has("N1") && has("N2") && has("N3"));
}

} // namespace
