// The stand-in runtime's tracking results and battery properties, in-process and through the
// real loader: the tests that will drive the program's battery reading rest on them.

#include "scenario.h"
#include "standin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Device 1 goes through calibration and out of range, then drops off while its battery drains
// and it starts charging; device 2's result repeats; device 3 keeps the default result; device
// 4 says it has no battery and has none of the other two properties.
const char* const kScenario = "device 1 result=200:3,101:2,201 connected=1:4,0 battery=1 "
                              "battery.level=0.50:2,0.18:2,0.04 charging=0:3,1\n"
                              "device 2 result=300,1* valid=1:2,0\n"
                              "device 3 valid=1:2,0\n"
                              "device 4 battery=0\n";

// The trace prints properties as numbers, and these three appear in its expected lines as 1026,
// 1012 and 1011.
constexpr auto kProvides = vr::Prop_DeviceProvidesBatteryStatus_Bool;
constexpr auto kLevel = vr::Prop_DeviceBatteryPercentage_Float;
constexpr auto kCharging = vr::Prop_DeviceIsCharging_Bool;

// Frames count from 1, the first pose snapshot making frame 1.
struct PoseCase {
    std::uint64_t frame;
    vr::TrackedDeviceIndex_t index;
    int result;
    bool connected;
    bool valid;
};

// Worked from the scenario, where value:n holds for n frames and the last value stays. Device 1's
// result=200:3,101:2,201 is 200 in frames 1 to 3, 101 in 4 and 5, and 201 from 6 on, still so in
// frame 40. Device 2's star makes 300 and 1 take turns, so even frames give 1. Device 3 names no
// result and gets 200 while its pose is valid, 201 once it is not.
const PoseCase kPoseCases[] = {
    {1, 1, 200, true, true},   {3, 1, 200, true, true},    {4, 1, 101, true, true},
    {5, 1, 101, false, true},  {6, 1, 201, false, true},   {40, 1, 201, false, true},
    {1, 2, 300, true, true},   {2, 2, 1, true, true},      {3, 2, 300, true, false},
    {6, 2, 1, true, false},    {2, 3, 200, true, true},    {3, 3, 201, true, false},
    {1, 5, 1, false, false}, // no device at that index
};

// asFloat picks the method that is called, independently of the property's own type, which lets a
// row ask for a bool as a float or the reverse. On an error the expected value is 0.
struct PropertyCase {
    std::uint64_t frame;
    vr::TrackedDeviceIndex_t index;
    vr::ETrackedDeviceProperty prop;
    bool asFloat;
    vr::ETrackedPropertyError error;
    float value; // 0 or 1 for a bool read
};

// Rows lie on both sides of a change: charging=0:3,1 is still 0 in frame 3 and 1 in frame 4.
// Device 4's battery=0 is a successful read of false, while device 3, without the key, answers
// UnknownProperty.
const PropertyCase kPropertyCases[] = {
    {1, 1, kProvides, false, vr::TrackedProp_Success, 1},
    {1, 1, kLevel, true, vr::TrackedProp_Success, 0.50f},
    {3, 1, kLevel, true, vr::TrackedProp_Success, 0.18f},
    {5, 1, kLevel, true, vr::TrackedProp_Success, 0.04f},
    {90, 1, kLevel, true, vr::TrackedProp_Success, 0.04f},
    {3, 1, kCharging, false, vr::TrackedProp_Success, 0},
    {4, 1, kCharging, false, vr::TrackedProp_Success, 1},
    {1, 1, kLevel, false, vr::TrackedProp_WrongDataType, 0},
    {1, 1, kCharging, true, vr::TrackedProp_WrongDataType, 0},
    {1, 1, vr::Prop_DeviceCanPowerOff_Bool, false, vr::TrackedProp_UnknownProperty, 0},
    {1, 4, kProvides, false, vr::TrackedProp_Success, 0},
    {1, 4, kLevel, true, vr::TrackedProp_UnknownProperty, 0},
    {1, 4, kCharging, false, vr::TrackedProp_UnknownProperty, 0},
    {1, 3, kProvides, false, vr::TrackedProp_UnknownProperty, 0},
    {1, 9, kLevel, true, vr::TrackedProp_InvalidDevice, 0},
};

std::vector<std::string> readLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// GoogleTest builds a new fixture for each test, so the frame counter, trace and poses of one test
// do not reach the next.
class StandinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        system.scenario = standin::parseScenario(kScenario, error);
        ASSERT_EQ(error, "");
    }

    /// Takes pose snapshots until `frame` is the current one.
    void advanceTo(std::uint64_t frame)
    {
        // Frames only move forward here. A target already passed would skip the loop and leave
        // poses from another frame, so it counts as a failure.
        ASSERT_LE(system.frame, frame);
        while (system.frame < frame)
            system.GetDeviceToAbsoluteTrackingPose(vr::TrackingUniverseStanding, 0, poses,
                                                   vr::k_unMaxTrackedDeviceCount);
    }

    float read(const PropertyCase& c, vr::ETrackedPropertyError* error)
    {
        return c.asFloat ? system.GetFloatTrackedDeviceProperty(c.index, c.prop, error)
                         : (system.GetBoolTrackedDeviceProperty(c.index, c.prop, error) ? 1.0f : 0.0f);
    }

    standin::System system;
    vr::TrackedDevicePose_t poses[vr::k_unMaxTrackedDeviceCount] = {};
};

TEST_F(StandinTest, PoseCarriesTheResultAndConnectionOfItsFrame)
{
    for (const PoseCase& c : kPoseCases) {
        // Setting the counter one short leaves a single snapshot to take, and lets the table go
        // back from frame 40 to frame 1. It works because answers follow from the frame number,
        // not from the number of snapshots taken.
        system.frame = c.frame - 1;
        advanceTo(c.frame);
        const vr::TrackedDevicePose_t& pose = poses[c.index];
        const std::string where = "frame " + std::to_string(c.frame) + " device " +
                                  std::to_string(c.index);
        EXPECT_EQ(static_cast<int>(pose.eTrackingResult), c.result) << where;
        EXPECT_EQ(pose.bDeviceIsConnected, c.connected) << where;
        EXPECT_EQ(pose.bPoseIsValid, c.valid) << where;
    }
}

TEST_F(StandinTest, BatteryPropertiesAnswerByFrameAndFailForWhatTheDeviceLacks)
{
    for (const PropertyCase& c : kPropertyCases) {
        system.frame = c.frame - 1;
        advanceTo(c.frame);
        const std::string where = "frame " + std::to_string(c.frame) + " device " +
                                  std::to_string(c.index) + " prop " + std::to_string(c.prop) +
                                  (c.asFloat ? " as float" : " as bool");
        // No row expects this value, so a read that leaves the error unwritten fails the check
        // below.
        auto error = vr::TrackedProp_PermissionDenied;
        EXPECT_FLOAT_EQ(read(c, &error), c.value) << where;
        EXPECT_EQ(error, c.error) << where;
        // Without an error pointer the answer is the same.
        EXPECT_FLOAT_EQ(read(c, nullptr), c.value) << where;
    }
}

TEST_F(StandinTest, TracesPropertyReadsLikeTheStringRead)
{
    const std::string tracePath = ::testing::TempDir() + "standin_property_trace.txt";
    std::remove(tracePath.c_str());
    system.trace.open(tracePath.c_str());
    advanceTo(2);
    vr::ETrackedPropertyError error;
    system.GetBoolTrackedDeviceProperty(1, kProvides, &error);
    system.GetFloatTrackedDeviceProperty(1, kLevel, nullptr);
    system.GetBoolTrackedDeviceProperty(9, kCharging, nullptr);
    system.GetFloatTrackedDeviceProperty(4, kLevel, &error);
    char text[64];
    system.GetStringTrackedDeviceProperty(1, vr::Prop_SerialNumber_String, text, sizeof text, &error);
    // The trace stays open while readLines opens the file a second time, so buffered lines must be
    // written out first.
    system.trace.flush();

    // A line holds the frame, the method, its arguments and whether an error pointer was given.
    // The last word does not tell the outcome: the successful read of property 1026 ends in error,
    // and the read at index 9, which has no device, ends in noerror because it passed null.
    const std::vector<std::string> expected = {
        "1 GetDeviceToAbsoluteTrackingPose 1 0 64",
        "2 GetDeviceToAbsoluteTrackingPose 1 0 64",
        "2 GetBoolTrackedDeviceProperty 1 1026 error",
        "2 GetFloatTrackedDeviceProperty 1 1012 noerror",
        "2 GetBoolTrackedDeviceProperty 9 1011 noerror",
        "2 GetFloatTrackedDeviceProperty 4 1012 error",
        "2 GetStringTrackedDeviceProperty 1 1002 64 error",
    };
    EXPECT_EQ(readLines(tracePath), expected);
}

TEST(StandinScenario, RejectsMalformedResultAndBatteryValues)
{
    // Only the presence of a message is checked, not its wording. Some of these would pass a plain
    // number conversion: strtof accepts nan, and 99999999999 is a proper number that does not fit
    // 32 bits.
    for (const char* line : {"device 1 result=ok", "device 1 result=200:0", "device 1 result=200:",
                             "device 1 result=", "device 1 result=99999999999",
                             "device 1 battery=2", "device 1 charging=yes",
                             "device 1 battery.level=half", "device 1 battery.level=0.5:x",
                             "device 1 battery.level=nan", "device 1 battery.stall=3"}) {
        std::string error;
        standin::parseScenario(std::string(line) + "\n", error);
        EXPECT_NE(error, "") << line;
    }
}

TEST(StandinScenario, HeadsetActivityFollowsTheSecondsSinceTheConnection)
{
    // Activity counts in seconds since connectedAt, not in frames: 1:15,0:20,-1:2,2 changes at 15,
    // 35 and 37 s, and the cases sit on both sides of the first two changes.
    std::string error;
    standin::System system;
    system.scenario = standin::parseScenario(
        "device 0 class=1 activity=1:15,0:20,-1:2,2\n"
        "device 9 class=4 serial=LHB-1 system=lighthouse model=\"HTC V2-XD/XE\"\n",
        error);
    ASSERT_EQ(error, "");
    const auto now = std::chrono::steady_clock::now();
    // Seconds since the connection, and what the headset's level is then.
    const std::pair<int, vr::EDeviceActivityLevel> cases[] = {
        {0, vr::k_EDeviceActivityLevel_UserInteraction},
        {14, vr::k_EDeviceActivityLevel_UserInteraction},
        {15, vr::k_EDeviceActivityLevel_Idle},
        {34, vr::k_EDeviceActivityLevel_Idle},
        {35, vr::k_EDeviceActivityLevel_Unknown},
        {37, vr::k_EDeviceActivityLevel_UserInteraction_Timeout},
        {5000, vr::k_EDeviceActivityLevel_UserInteraction_Timeout},
    };
    for (const auto& [seconds, level] : cases) {
        // Moves the connection into the past instead of waiting. The extra half second puts each
        // case mid-second, so the time the calls take cannot push 14 s over the change at 15
        // unless it reaches 500 ms.
        system.connectedAt = now - std::chrono::seconds(seconds) - std::chrono::milliseconds(500);
        EXPECT_EQ(system.GetTrackedDeviceActivityLevel(0), level) << seconds << " s";
    }
    // A device without the key, and an index without a device, say nothing.
    EXPECT_EQ(system.GetTrackedDeviceActivityLevel(9), vr::k_EDeviceActivityLevel_Unknown);
    EXPECT_EQ(system.GetTrackedDeviceActivityLevel(5), vr::k_EDeviceActivityLevel_Unknown);

    char text[64];
    vr::ETrackedPropertyError propertyError = vr::TrackedProp_Success;
    system.GetStringTrackedDeviceProperty(9, vr::Prop_TrackingSystemName_String, text, sizeof text,
                                          &propertyError);
    EXPECT_STREQ(text, "lighthouse");
    system.GetStringTrackedDeviceProperty(9, vr::Prop_ModelNumber_String, text, sizeof text,
                                          &propertyError);
    EXPECT_STREQ(text, "HTC V2-XD/XE");
    EXPECT_EQ(system.GetStringTrackedDeviceProperty(0, vr::Prop_ModelNumber_String, text,
                                                    sizeof text, &propertyError),
              0u);
    EXPECT_EQ(propertyError, vr::TrackedProp_UnknownProperty);
    EXPECT_EQ(system.GetTrackedDeviceClass(9), vr::TrackedDeviceClass_TrackingReference);

    standin::parseScenario("device 0 activity=worn\n", error);
    EXPECT_NE(error, "");
}

/// A connection through the real libopenvr_api to the stand-in the build put in
/// STANDIN_RUNTIME_DIR, with the runtime's folders and the scenario in a folder of its own.
class LoaderConnection {
public:
    // The environment must be complete before VR_Init, which is when the loader looks for the
    // runtime and starts it. If that fails, system stays null and error says why, for the test to
    // check.
    explicit LoaderConnection(const std::string& scenario)
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable
        // array.
        char pattern[] = "/tmp/standin-test-XXXXXX";
        dir_ = mkdtemp(pattern);
        // The temporary stream is closed at the end of the statement, so the scenario is written
        // out before the runtime reads it.
        std::ofstream(dir_ + "/scenario.txt") << scenario;
        setenv("VR_OVERRIDE", STANDIN_RUNTIME_DIR, 1);
        setenv("VR_CONFIG_PATH", dir_.c_str(), 1);
        setenv("VR_LOG_PATH", dir_.c_str(), 1);
        setenv("STANDIN_SCENARIO", (dir_ + "/scenario.txt").c_str(), 1);
        setenv("STANDIN_TRACE", tracePath().c_str(), 1);
        system = vr::VR_Init(&error, vr::VRApplication_Background);
    }
    ~LoaderConnection()
    {
        if (system)
            vr::VR_Shutdown();
        // The environment belongs to the whole process; settings left behind would reach later
        // tests.
        for (const char* name : {"VR_OVERRIDE", "VR_CONFIG_PATH", "VR_LOG_PATH",
                                 "STANDIN_SCENARIO", "STANDIN_TRACE"})
            unsetenv(name);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string tracePath() const { return dir_ + "/trace.txt"; }

    vr::EVRInitError error = vr::VRInitError_None;
    // Belongs to the OpenVR library and is valid until VR_Shutdown. A test that shuts down itself
    // must set it to null, or the destructor would shut down again.
    vr::IVRSystem* system = nullptr;

private:
    std::string dir_;
};

TEST(StandinThroughLoader, ProgramSeesResultsAndBatteryByFrame)
{
    LoaderConnection connection(kScenario);
    ASSERT_EQ(connection.error, vr::VRInitError_None);
    ASSERT_NE(connection.system, nullptr);

    struct Frame {
        int result;
        bool connected;
        float level;
        bool charging;
    };
    const Frame kFrames[] = {{200, true, 0.50f, false}, {200, true, 0.50f, false},
                             {200, true, 0.18f, false}, {101, true, 0.18f, true},
                             {101, false, 0.04f, true}, {201, false, 0.04f, true}};
    vr::TrackedDevicePose_t poses[vr::k_unMaxTrackedDeviceCount] = {};
    int frame = 0;
    for (const Frame& expected : kFrames) {
        ++frame;
        connection.system->GetDeviceToAbsoluteTrackingPose(vr::TrackingUniverseStanding, 0, poses,
                                                           vr::k_unMaxTrackedDeviceCount);
        EXPECT_EQ(static_cast<int>(poses[1].eTrackingResult), expected.result) << "frame " << frame;
        EXPECT_EQ(poses[1].bDeviceIsConnected, expected.connected) << "frame " << frame;
        // Starts as a failure so that success has to be written by the call; the read of device 4
        // after the loop starts from success for the same reason.
        vr::ETrackedPropertyError error = vr::TrackedProp_InvalidDevice;
        EXPECT_TRUE(connection.system->GetBoolTrackedDeviceProperty(1, kProvides, &error));
        EXPECT_EQ(error, vr::TrackedProp_Success);
        EXPECT_FLOAT_EQ(connection.system->GetFloatTrackedDeviceProperty(1, kLevel, &error),
                        expected.level)
            << "frame " << frame;
        EXPECT_EQ(connection.system->GetBoolTrackedDeviceProperty(1, kCharging, nullptr),
                  expected.charging)
            << "frame " << frame;
    }
    vr::ETrackedPropertyError error = vr::TrackedProp_Success;
    EXPECT_FLOAT_EQ(connection.system->GetFloatTrackedDeviceProperty(4, kLevel, &error), 0.0f);
    EXPECT_EQ(error, vr::TrackedProp_UnknownProperty);
    // Shutting down first lets the runtime finish its trace before it is read.
    vr::VR_Shutdown();
    connection.system = nullptr;

    const std::vector<std::string> trace = readLines(connection.tracePath());
    std::vector<std::string> reads;
    for (const std::string& line : trace)
        if (line.find("TrackedDeviceProperty") != std::string::npos)
            reads.push_back(line);
    // Three reads in each of six frames and one of device 4 make 19. Index 17 is therefore the
    // last read of frame 6, and 18 the extra one.
    ASSERT_EQ(reads.size(), 6u * 3 + 1);
    EXPECT_EQ(reads[0], "1 GetBoolTrackedDeviceProperty 1 1026 error");
    EXPECT_EQ(reads[1], "1 GetFloatTrackedDeviceProperty 1 1012 error");
    EXPECT_EQ(reads[2], "1 GetBoolTrackedDeviceProperty 1 1011 noerror");
    EXPECT_EQ(reads[17], "6 GetBoolTrackedDeviceProperty 1 1011 noerror");
    EXPECT_EQ(reads[18], "6 GetFloatTrackedDeviceProperty 4 1012 error");
}

} // namespace
