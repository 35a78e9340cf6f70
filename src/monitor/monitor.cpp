#include "monitor/monitor.h"

#include "classify.h"
#include "console_output.h"
#include "init_error_symbol.h"
#include "local_time.h"
#include "monitor/battery_watch.h"
#include "monitor/default_log.h"
#include "monitor/destination_lock.h"
#include "monitor/end_triggers.h"
#include "monitor/headset.h"
#include "monitor/options.h"
#include "monitor/runtime_calls.h"
#include "monitor/shutdown.h"
#include "monitor/sleep.h"
#include "monitor/transition_log.h"
#include "osc/send.h"
#include "platform/command_line.h"
#include "platform/process.h"
#include "record/session_record.h"
#include "version.h"

#include <openvr.h>

#include <cstdio>
#include <cstring>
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

/// The pose's tracking result as the number the runtime wrote. A driver may write one the enum
/// has no room for; read as the enum, that would be undefined, so it is read as an integer.
int trackingResultNumber(const vr::TrackedDevicePose_t& pose)
{
    int number = 0;
    static_assert(sizeof number == sizeof pose.eTrackingResult, "the enum is an int");
    std::memcpy(&number, &pose.eTrackingResult, sizeof number);
    return number;
}

/// One snapshot and one pass over devices 1 to 63 (0 is the headset); returns the lost slots.
LostMask scanDevices(bool battery, bool headset)
{
    getDeviceToAbsoluteTrackingPose(gPoses, vr::k_unMaxTrackedDeviceCount);
    gMoment = takeCycleMoment();
    LostMask lost = 0;
    for (vr::TrackedDeviceIndex_t index = 1; index < vr::k_unMaxTrackedDeviceCount; ++index) {
        const vr::ETrackedDeviceClass deviceClass = getTrackedDeviceClass(index);
        getStringTrackedDeviceProperty(index, vr::Prop_ControllerType_String, gControllerType);
        if (!isTrackedDeviceConnected(index) ||
            (deviceClass != vr::TrackedDeviceClass_Controller &&
             deviceClass != vr::TrackedDeviceClass_GenericTracker)) {
            if (battery)
                watchBatteryGone(index, gMoment);
            if (headset)
                noteHeadsetDeviceAbsent(index);
            recordDeviceAbsent(index, gMoment);
            continue;
        }

        const BodySlot slot = classifyConnectedDevice(deviceClass, index, gControllerType.view());
        const bool poseValid = gPoses[index].bPoseIsValid;
        if (!poseValid)
            lost |= LostMask{1} << slot;

        getStringTrackedDeviceProperty(index, vr::Prop_SerialNumber_String, gSerialNumber);
        const BatteryRead read =
            battery ? watchBattery(index, slot, gControllerType.view(), gSerialNumber.view(),
                                   gMoment)
                    : BatteryRead{};
        const Transition transition = logTransition(index, slot, gControllerType.view(),
                                                    gSerialNumber.view(), poseValid, gMoment.wallMs);
        if (headset) {
            noteHeadsetDeviceSeen(index, deviceClass, slot);
            noteHeadsetTransition(slot, transition);
            if (read.warningPercent >= 0)
                noteHeadsetBatteryWarning(index, slot, read.warningPercent);
        }
        recordDeviceSeen(index, slot, gControllerType.view(), gSerialNumber.view(), poseValid,
                         trackingResultNumber(gPoses[index]), gMoment);
        if (read.made)
            recordBattery(index, read.level, read.charging, read.first, gMoment);
    }
    return lost;
}

/// Takes every event the runtime has queued; ends the program on its quit.
void drainRuntimeEvents()
{
    vr::VREvent_t event;
    while (pollNextEvent(event)) {
        if (event.eventType == vr::VREvent_Quit)
            endAfterRuntimeQuit();
    }
}

void lookAtRuntimeEvents(void*)
{
    drainRuntimeEvents();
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
    if (!endEarlierInstance())
        return endBeforeTheLog(0);
    // A log that cannot be written is found out before the runtime is touched; the windowless
    // build, which has no console, always keeps one, but monitors on without it.
    if (options.log && !openConsoleLog(options.logPath, startLine))
        return endBeforeTheLog(1);
    if (!options.log && windowless)
        openDefaultLog(startLine);
    for (const std::string& warning : options.warnings)
        printConsole(ConsoleStream::Error, "trackwatch: %s\n", warning.c_str());
    holdDestinationLock(options.osc);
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

    // Only the log: whoever reads it later learns where this run sent, which the console's
    // reader can see in its own command line.
    const std::string record = sessionRecordPath();
    printConsole(ConsoleStream::Log, "connected to the OpenVR runtime; every %u ms to %s%s%s\n",
                 static_cast<unsigned>(options.intervalMs), oscDestinationText(options.osc).c_str(),
                 record.empty() ? "" : "; recording to ", record.c_str());

    useRuntimeSystem(system);
    const SleepWatch runtimeWatch{kEventCheckMs, lookAtRuntimeEvents, nullptr};
    setOscDestination(options.osc);
    prepareEndDatagrams(options.slotParams, options.battery);
    prepareEnding();
    startSessionRecord(options.intervalMs);
    installEndTriggers();
    const bool headset = options.haptics || options.notify;
    if (headset)
        prepareHeadsetAlerts(options.haptics, options.notify);

    for (;;) {
        const LostMask lost = scanDevices(options.battery, headset);
        // An end asked for during the scan sends no part of this cycle.
        stopIfEnding();
        sendLostMask(lost);
        // The Bools belong to the integer's cycle: an end that arrives between them waits for
        // them, so a receiver always sees whole cycles, then the end's zero and twelve false.
        if (options.slotParams)
            sendSlotParams(lost);
        if (options.battery)
            sendBatteryParamsWhenDue(gMoment);
        if (options.exitWithRuntime)
            drainRuntimeEvents();
        if (headset)
            bringAlertsIntoHeadset(lost, gMoment);
        sleepUnlessEnding(options.intervalMs, options.exitWithRuntime ? &runtimeWatch : nullptr);
    }
}
