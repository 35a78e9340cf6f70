#include "property_text.h"

#include "scenario.h"
#include "standin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PropertyTextTest : public ::testing::Test {
protected:
    void load(const std::string& scenarioText)
    {
        std::string error;
        system.scenario = standin::parseScenario(scenarioText, error);
        ASSERT_EQ(error, "");
        system.frame = 1;
    }

    std::string read(vr::TrackedDeviceIndex_t index)
    {
        readPropertyText(&system, index, vr::Prop_ControllerType_String, text);
        return std::string(text.view());
    }

    standin::System system;
    PropertyText text;
};

TEST_F(PropertyTextTest, ReadsTheTextUpToItsTerminator)
{
    load("device 1 type=vive_tracker_waist\n");
    EXPECT_EQ(read(1), "vive_tracker_waist");
}

TEST_F(PropertyTextTest, FailedOrOversizedReadsNeverKeepThePreviousText)
{
    // Device 2's read fails and leaves the buffer untouched; device 3's text needs 2001 bytes,
    // so the runtime copies nothing. Neither may come out as device 1's text.
    load("device 1 type=vive_tracker_left_foot\n"
         "device 2 type.mode=fail\n"
         "device 3 type=_waist type.pad=2000\n"
         "device 4 type=xxxx type.pad=1023\n");
    EXPECT_EQ(read(1), "vive_tracker_left_foot");
    EXPECT_EQ(read(2), "");
    EXPECT_EQ(read(1), "vive_tracker_left_foot");
    EXPECT_EQ(read(3), "");
    EXPECT_EQ(read(4).size(), 1023u); // the longest text that fits with its NUL
    EXPECT_EQ(read(5), "");           // no such device
}

TEST_F(PropertyTextTest, TextWithoutTerminatorStopsAtTheBuffer)
{
    load("device 1 type=_right_foot type.pad=1024 type.mode=unterminated\n"
         "device 2 type=_waist type.pad=3000 type.mode=unterminated\n");
    const std::string full = read(1);
    EXPECT_EQ(full.size(), kPropertyBufferSize);
    EXPECT_EQ(full.substr(full.size() - 11), "_right_foot");
    // A runtime that writes more than fits is cut at the buffer's end too.
    EXPECT_EQ(read(2).size(), kPropertyBufferSize);
}

TEST_F(PropertyTextTest, AsksForTheFullBufferWithoutErrorOutParameter)
{
    load("device 7 type=knuckles\n");
    std::string tracePath = ::testing::TempDir() + "property_text_trace.txt";
    std::remove(tracePath.c_str());
    system.trace.open(tracePath.c_str());
    read(7);
    system.trace.flush();

    std::FILE* file = std::fopen(tracePath.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
    std::fclose(file);
    EXPECT_STREQ(line, "1 GetStringTrackedDeviceProperty 7 7000 1024 noerror\n");
}

TEST(TerminatedLength, StopsAtFirstNulOrTheEnd)
{
    EXPECT_EQ(terminatedLength("ab\0cd", 5), 2u);
    EXPECT_EQ(terminatedLength("abcde", 5), 5u);
    EXPECT_EQ(terminatedLength("\0", 1), 0u);
    EXPECT_EQ(terminatedLength("", 0), 0u);
}

} // namespace
