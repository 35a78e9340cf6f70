#include "monitor/monitor.h"

#include "classify.h"
#include "console_output.h"
#include "init_error_symbol.h"
#include "local_time.h"
#include "monitor/battery_watch.h"
#include "monitor/default_log.h"
#include "monitor/end_triggers.h"
#include "monitor/options.h"
#include "monitor/shutdown.h"
#include "monitor/sleep.h"
#include "monitor/transition_log.h"
#include "osc/send.h"
#include "platform/command_line.h"
#include "platform/process.h"
#include "property_text.h"
#include "record/session_record.h"
#include "version.h"

#include <openvr.h>

#include <cstdio>
#include <string>

namespace {

// Overwritten by every cycle's snapshot; static so a cycle touches no fresh memory.
vr::TrackedDevicePose_t gPoses[vr::k_unMaxTrackedDeviceCount];
PropertyText gControllerType;
PropertyText gSerialNumber;
/// The cycle's clock readings, taken once after the snapshot: every line and record entry of
/// the cycle carries the same time.
CycleMoment gMoment;

/// With --exit-with-runtime the runtime's events are looked at this often during a sleep, so
/// its quit is noticed within about a second whatever the interval.
constexpr std::uint32_t kEventCheckMs = 1000;

/// One snapshot and one pass over devices 1 to 63 (0 is the headset); returns the lost slots.
LostMask scanDevices(vr::IVRSystem* system, bool battery)
{
    // Only IVRSystem calls that return no struct by value: on Windows the runtime is built with
    // MSVC, which passes a member function's hidden result pointer in another register than
    // mingw's g++ does, so such a call would swap `this` and the result. The ones the program
    // makes (here, in classify.cpp, in property_text.cpp and in the event drain) return void,
    // an enum, a bool or an integer, which both compilers return in a register.
    stopIfEnding();
    system->GetDeviceToAbsoluteTrackingPose(vr::TrackingUniverseStanding, 0.0f, gPoses,
                                            vr::k_unMaxTrackedDeviceCount);
    gMoment = takeCycleMoment();
    LostMask lost = 0;
    for (vr::TrackedDeviceIndex_t index = 1; index < vr::k_unMaxTrackedDeviceCount; ++index) {
        stopIfEnding();
        const vr::ETrackedDeviceClass deviceClass = system->GetTrackedDeviceClass(index);
        stopIfEnding();
        readPropertyText(system, index, vr::Prop_ControllerType_String, gControllerType);
        stopIfEnding();
        if (!system->IsTrackedDeviceConnected(index) ||
            (deviceClass != vr::TrackedDeviceClass_Controller &&
             deviceClass != vr::TrackedDeviceClass_GenericTracker)) {
            if (battery)
                watchBatteryGone(index, gMoment);
            recordDeviceAbsent(index, gMoment);
            continue;
        }

        stopIfEnding();
        const BodySlot slot = classifyDevice(system, deviceClass, index, gControllerType.view());
        const bool poseValid = gPoses[index].bPoseIsValid;
        if (!poseValid)
            lost |= LostMask{1} << slot;

        stopIfEnding();
        readPropertyText(system, index, vr::Prop_SerialNumber_String, gSerialNumber);
        const BatteryRead read =
            battery ? watchBattery(system, index, slot, gControllerType.view(),
                                   gSerialNumber.view(), gMoment)
                    : BatteryRead{};
        logTransition(index, slot, gControllerType.view(), gSerialNumber.view(), poseValid,
                      gMoment.wallMs);
        recordDeviceSeen(index, slot, gControllerType.view(), gSerialNumber.view(), poseValid,
                         gPoses[index].eTrackingResult, gMoment);
        if (read.made)
            recordBattery(index, read.level, read.charging, read.first, gMoment);
    }
    return lost;
}

/// Takes every event the runtime has queued; ends the program on its quit.
void drainRuntimeEvents(vr::IVRSystem* system)
{
    vr::VREvent_t event;
    for (;;) {
        stopIfEnding();
        if (!system->PollNextEvent(&event, sizeof event))
            return;
        if (event.eventType == vr::VREvent_Quit)
            endAfterRuntimeQuit(system);
    }
}

void lookAtRuntimeEvents(void* system)
{
    drainRuntimeEvents(static_cast<vr::IVRSystem*>(system));
}

/// The log's first line: which program, when, and with what it was started.
std::string logStartLine(int argc, const char* const* argv)
{
    std::string line = std::string("trackwatch ") + kTrackwatchVersion + " started " +
                       formatIsoLocalTime(wallClockMilliseconds()).data() + ":";
    for (int i = 1; i < argc; ++i) {
        line += ' ';
        line += argv[i];
    }
    line += '\n';
    return line;
}

} // namespace

int runMonitor(int argc, const char* const* argv)
{
    keepRunningWhenOutputCloses();
    prepareEndTriggers();
    stopConsoleSelection();
    // The windowless build has no console: what it says before its log is open waits for the
    // log, and ends in its default log when it ends before opening one.
    const bool windowless = runsWithoutConsole();
    if (windowless)
        holdConsoleTextForLog();
    const std::string startLine = logStartLine(argc, argv);
    const auto endBeforeTheLog = [&](int status) {
        if (windowless && !consoleLogOpen())
            openDefaultLog(startLine);
        return status;
    };
    const Options options = parseCommandLine(argc, argv);
    if (options.showHelp) {
        writeConsoleText(ConsoleStream::Output, usageText());
        return endBeforeTheLog(0);
    }
    if (options.showVersion) {
        printConsole(ConsoleStream::Output, "trackwatch %s\n", kTrackwatchVersion);
        return endBeforeTheLog(0);
    }
    if (!options.error.empty()) {
        printConsole(ConsoleStream::Error, "trackwatch: %s\n", options.error.c_str());
        writeConsoleText(ConsoleStream::Error, usageText());
        return endBeforeTheLog(2);
    }
    // Before the log: an earlier windowless instance still has it open, and moving it aside
    // would fail while it does.
    endEarlierInstance();
    // A log that cannot be written is found out before the runtime is touched; the windowless
    // build, which has no console, always keeps one, but monitors on without it.
    if (options.log && !openConsoleLog(options.logPath, startLine))
        return endBeforeTheLog(1);
    if (!options.log && windowless)
        openDefaultLog(startLine);
    for (const std::string& warning : options.warnings)
        printConsole(ConsoleStream::Error, "trackwatch: %s\n", warning.c_str());
    // A record that cannot be written is found out before the runtime is touched.
    if (options.record && !openSessionRecord(options.recordPath))
        return 1;
    startConsoleWriter();

    vr::EVRInitError error = vr::VRInitError_None;
    vr::IVRSystem* system = vr::VR_Init(&error, vr::VRApplication_Background);
    if (error == vr::VRInitError_None && system == nullptr) {
        // The runtime accepted the connection but handed out no system interface: without one
        // there is nothing to monitor, so it counts as the interface not being offered.
        vr::VR_Shutdown();
        error = vr::VRInitError_Init_InterfaceNotFound;
    }
    if (error != vr::VRInitError_None) {
        abandonSessionRecord();
        printConsole(ConsoleStream::Output, "OpenVR Error: %s\n", initErrorSymbol(error));
        if (const char* advice = initErrorAdvice(error))
            printConsole(ConsoleStream::Error, "%s\n", advice);
        return 1;
    }

    const SleepWatch runtimeWatch{kEventCheckMs, lookAtRuntimeEvents, system};
    setOscDestination(options.osc);
    prepareEnding(options.slotParams, options.battery);
    startSessionRecord(options.intervalMs);
    installEndTriggers();

    for (;;) {
        const LostMask lost = scanDevices(system, options.battery);
        stopIfEnding();
        sendLostMask(lost);
        // The Bools belong to the integer's cycle: an end that arrives between them waits for
        // them, so a receiver always sees whole cycles, then the end's zero and twelve false.
        if (options.slotParams)
            sendSlotParams(lost);
        if (options.battery)
            sendBatteryParamsWhenDue(gMoment);
        if (options.exitWithRuntime)
            drainRuntimeEvents(system);
        sleepUnlessEnding(options.intervalMs, options.exitWithRuntime ? &runtimeWatch : nullptr);
    }
}
