// The runtime's settings: the config folder from the path registry, the driver sections read
// as a stream, and the lines for the drivers it will not load.

#include "monitor/missing/runtime_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RuntimeSettings, TheConfigFolderIsTheRegistrysFirst)
{
    std::string folder;
    EXPECT_TRUE(configFolderFromPathRegistry(
        R"({"runtime":["/r"],"config":["/home/p/.steam/steam/config","/other"],"log":["/l"],"version":1})",
        folder));
    EXPECT_EQ(folder, "/home/p/.steam/steam/config");
    // The first entry has to be a non-empty string inside an array, so a plain string, a number
    // and "" are refused along with an empty or absent "config". The last input already holds a
    // complete path but never closes its object, so finding a path is not enough: the whole text
    // must parse.
    for (const char* bad : {"", "[]", R"({"config":[]})", R"({"config":"/c"})", R"({"config":[3]})",
                            R"({"config":[""]})", R"({"runtime":["/r"]})", "{\"config\":[\"/c\""}) {
        folder = "untouched";
        EXPECT_FALSE(configFolderFromPathRegistry(bad, folder)) << bad;
    }
}

TEST(RuntimeSettings, DriverSectionsKeepOnlyTheirTwoFlags)
{
    // The decoys sit next to real flags. A flag inside "nested" is one level too deep to belong to
    // lighthouse, the bare booleans in "list" have no key, and "steamvr" carries both flags
    // without the driver_ prefix.
    const std::string settings = R"({
   "driver_lighthouse" : { "enable" : false, "nested" : { "blocked_by_safe_mode" : true } },
   "driver_vrlink" : { "blocked_by_safe_mode" : true, "list" : [ true, false ] },
   "driver_oculus" : { "enable" : true, "blocked_by_safe_mode" : false },
   "steamvr" : { "enable" : false, "blocked_by_safe_mode" : true },
   "driver_" : { "blocked_by_safe_mode" : true },
   "driver_flag" : true,
   "driver_ünïcode" : { "blocked_by_safe_mode" : true }
})";
    std::vector<DriverSettings> drivers;
    ASSERT_TRUE(parseRuntimeSettings(settings, drivers));
    // Seven sections go in and four come out: "steamvr" lacks the prefix, "driver_" leaves an
    // empty name, and "driver_flag" is a boolean instead of an object. The rest keep the order of
    // the text.
    ASSERT_EQ(drivers.size(), 4u);
    EXPECT_EQ(drivers[0].name, "lighthouse");
    EXPECT_TRUE(drivers[0].switchedOff);
    EXPECT_FALSE(drivers[0].blockedBySafeMode);
    EXPECT_EQ(drivers[1].name, "vrlink");
    EXPECT_TRUE(drivers[1].blockedBySafeMode);
    EXPECT_FALSE(drivers[1].switchedOff);
    EXPECT_EQ(drivers[2].name, "oculus");
    EXPECT_FALSE(drivers[2].blockedBySafeMode || drivers[2].switchedOff);
    EXPECT_EQ(drivers[3].name, "ünïcode");

    // The vector still holds the four drivers from above, so the first failure also shows that old
    // results are cleared. The third input completes driver_x before the text breaks off, and that
    // driver must not be left behind either.
    for (const char* bad : {"", "{", "{\"driver_x\":{\"enable\":false}", "not json"}) {
        EXPECT_FALSE(parseRuntimeSettings(bad, drivers)) << bad;
        EXPECT_TRUE(drivers.empty()) << bad;
    }
}

TEST(RuntimeSettings, BlockedDriversAndTheSwitchedOffOnesOfRememberedDevices)
{
    const std::vector<DriverSettings> drivers = {
        {"vrlink", true, false},
        {"lighthouse", false, true},
        {"unused", false, true}, // switched off, and no remembered device uses it
        {"both", true, true},
    };
    std::vector<RememberedDevice> remembered(2);
    remembered[0].trackingSystem = "lighthouse";
    remembered[1].trackingSystem = "both";
    std::vector<std::string> lines;
    for (const BlockedDriver& driver : findBlockedDrivers(drivers, remembered))
        lines.push_back(blockedDriverText(driver));
    // Lines follow the order of the drivers. A block is reported even for vrlink, which no
    // remembered device uses, while a switched-off driver needs such a device. "both" meets both
    // conditions and gives two lines, the block first.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "the runtime has blocked the driver vrlink (safe mode); its devices "
                         "cannot connect until it is enabled again in the runtime's add-on settings",
                         "the driver lighthouse is switched off in the runtime's settings; its "
                         "devices cannot connect",
                         "the runtime has blocked the driver both (safe mode); its devices cannot "
                         "connect until it is enabled again in the runtime's add-on settings",
                         "the driver both is switched off in the runtime's settings; its devices "
                         "cannot connect",
                     }));
}

} // namespace
