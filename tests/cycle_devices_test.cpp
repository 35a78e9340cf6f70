#include "monitor/cycle/cycle_devices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A kept text reads back as it was kept, whatever its length, and as the newest one when a
// short text follows a long one or the other way round.
TEST(CycleDevices, KeptTextsOfAnyLengthReadBackWhole)
{
    CycleDevices devices;
    const std::string fits(kShortTextSize, 's');
    const std::string longer(kShortTextSize + 1, 'l');
    const std::string longest(kPropertyBufferSize, 'x');
    const std::string texts[] = {"vive_tracker_left_foot", fits, longer, "LHR-1", longest, "", fits};
    for (const std::string& text : texts) {
        keepText(devices.serials[5], devices.longSerials[5], text);
        EXPECT_EQ(deviceSerial(devices, 5), text) << text.size() << " bytes";
    }
    // Another index keeps its own.
    keepText(devices.types[6], devices.longTypes[6], longer);
    keepText(devices.types[7], devices.longTypes[7], "knuckles");
    EXPECT_EQ(deviceType(devices, 6), longer);
    EXPECT_EQ(deviceType(devices, 7), "knuckles");
    EXPECT_EQ(deviceSerial(devices, 5), fits);
}

} // namespace
