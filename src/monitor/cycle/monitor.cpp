#include "monitor/cycle/monitor.h"

#include "classify.h"
#include "console_output.h"
#include "init_error_symbol.h"
#include "local_time.h"
#include "monitor/avatar/avatar_watch.h"
#include "monitor/cycle/battery_watch.h"
#include "monitor/cycle/cycle_devices.h"
#include "monitor/cycle/default_log.h"
#include "monitor/cycle/destination_lock.h"
#include "monitor/ending/end_triggers.h"
#include "monitor/headset/haptics.h"
#include "monitor/headset/headset.h"
#include "monitor/missing/missing_check.h"
#include "monitor/cycle/options.h"
#include "monitor/cycle/runtime_calls.h"
#include "monitor/ending/shutdown.h"
#include "monitor/cycle/sleep.h"
#include "monitor/cycle/transition_log.h"
#include "osc/send.h"
#include "platform/command_line.h"
#include "platform/process.h"
#include "record/session_record.h"
#include "version.h"

#include <openvr.h>

#include <cstdio>
#include <string>

namespace {

/// The type text of every index, and the serial of each watched one, are read here; the table
/// keeps a watched device's in little room.
PropertyText gScratchType;
PropertyText gScratchSerial;
/// The cycle's clock readings, taken once after the snapshot: every line and record entry of
/// the cycle carries the same time.
CycleMoment gMoment;

/// With --exit-with-runtime the runtime's events are looked at this often during a sleep, so
/// its quit is noticed within about a second whatever the interval.
constexpr std::uint32_t kEventCheckMs = 1000;

/// Reads index `index` (1 to 63) into the table for this cycle: its class and type text, its
/// connection (a bit in `connected`), and for a watched device its slot and serial text; returns
/// whether it is watched.
bool readCycleDevice(CycleDevices& devices, vr::TrackedDeviceIndex_t index,
                     std::uint64_t& connected)
{
    const vr::ETrackedDeviceClass deviceClass = getTrackedDeviceClass(index);
    devices.classes[index] = deviceClass;
    getStringTrackedDeviceProperty(index, vr::Prop_ControllerType_String, gScratchType);
    if (!isTrackedDeviceConnected(index))
        return false;
    const std::uint64_t bit = std::uint64_t{1} << index;
    connected |= bit;
    if (deviceClass != vr::TrackedDeviceClass_Controller &&
        deviceClass != vr::TrackedDeviceClass_GenericTracker)
        return false;
    devices.watched |= bit;
    if (deviceClass == vr::TrackedDeviceClass_Controller)
        devices.controllers |= bit;
    else
        devices.controllers &= ~bit;
    devices.slots[index] = classifyConnectedDevice(deviceClass, index, gScratchType.view());
    keepText(devices.types[index], devices.longTypes[index], gScratchType.view());
    getStringTrackedDeviceProperty(index, vr::Prop_SerialNumber_String, gScratchSerial);
    keepText(devices.serials[index], devices.longSerials[index], gScratchSerial.view());
    return true;
}

/// One snapshot and one pass over devices 1 to 63 (0 is the headset) into `devices`, each
/// index handed on as it is read, so that lines come in the order of the indices; returns the
/// lost slots.
LostMask scanDevices(CycleDevices& devices, bool battery, bool headset, bool record)
{
    getDeviceToAbsoluteTrackingPose(devices.poses, kCycleDeviceCount);
    gMoment = takeCycleMoment();
    const std::uint64_t watchedBefore = devices.watched;
    devices.watchedBefore = watchedBefore;
    devices.watched = 0;
    std::uint64_t connected = 0;
    LostMask lost = 0;
    for (vr::TrackedDeviceIndex_t index = 1; index < kCycleDeviceCount; ++index) {
        const bool watched = readCycleDevice(devices, index, connected);
        // The fifty-odd empty indices of a cycle cost it this bit test, not a call.
        if (!watched && ((watchedBefore >> index) & 1u) == 0)
            continue;
        const BodySlot slot = devices.slots[index];
        const bool poseValid = watched && devices.poses[index].bPoseIsValid;
        if (watched && !poseValid)
            lost |= LostMask{1} << slot;

        const BatteryRead read = battery ? watchBattery(devices, index, gMoment) : BatteryRead{};
        // What the headset is told of a device switched off, the console and the log say too:
        // the battery watch's line, which it has written already when it runs.
        if (headset && !battery && !watched)
            writeSwitchedOffLine(devices, index, gMoment);
        const Transition transition =
            watched ? logTransition(index, slot, deviceType(devices, index),
                                    deviceSerial(devices, index), poseValid, gMoment.wallMs)
                    : Transition::None;
        if (headset)
            noteHeadsetDevice(devices, index, transition, read.warningPercent);
        if (record)
            recordDevice(index,
                         !watched  ? DeviceState::Off
                         : poseValid ? DeviceState::Tracking
                                     : DeviceState::Lost,
                         slot, deviceType(devices, index), deviceSerial(devices, index),
                         trackingResultNumber(devices.poses[index]), gMoment);
        if (read.made)
            recordBattery(index, read.level, read.charging, read.first, gMoment);
    }
    devices.connected = connected;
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

    useRuntimeSystem(system, stopIfEnding);
    const SleepWatch runtimeWatch{kEventCheckMs, lookAtRuntimeEvents, nullptr};
    // The haptic patterns' pulses are made in the interval's wait, each when it is due.
    const SleepWakeUp hapticPulses{nextHapticPulse, playDueHapticPulses};
    setOscDestination(options.osc);
    prepareEndDatagrams(options.slotParams, options.battery);
    prepareEnding({acknowledgeQuitExiting, closeRuntimeConnection},
                  options.missing ? saveRememberedDevicesAtEnd : nullptr);
    startSessionRecord(options.intervalMs);
    installEndTriggers();
    const bool headset = options.haptics || options.notify;
    if (headset)
        prepareHeadsetAlerts(options.haptics, options.notify);
    if (options.avatarCheck)
        startAvatarWatch(options);
    // After the notifications' overlay and the record's start: its first lines go to both.
    if (options.missing)
        startMissingCheck(takeCycleMoment());

    // Constant-initialised, so its pages stay untouched zero pages but for the indices in use.
    static CycleDevices devices;
    for (;;) {
        const LostMask lost = scanDevices(devices, options.battery, headset, options.record);
        // An end asked for during the scan sends no part of this cycle.
        stopIfEnding();
        sendLostMask(lost);
        // The Bools belong to the integer's cycle: an end that arrives between them waits for
        // them, so a receiver always sees whole cycles, then the end's zero and twelve false.
        if (options.slotParams)
            sendSlotParams(lost);
        if (options.battery)
            sendBatteryParamsWhenDue(devices, gMoment);
        if (options.exitWithRuntime)
            drainRuntimeEvents();
        if (headset)
            bringAlertsIntoHeadset(devices, lost, gMoment);
        if (options.avatarCheck)
            takeAvatarNews();
        if (options.missing)
            checkWhatIsMissing(devices, gMoment);
        sleepUnlessEnding(options.intervalMs, options.exitWithRuntime ? &runtimeWatch : nullptr,
                          options.haptics ? &hapticPulses : nullptr);
    }
}
