#include "monitor/missing/missing_check.h"

#include "console_output.h"
#include "monitor/cycle/runtime_calls.h"
#include "monitor/headset/headset.h"
#include "monitor/missing/missing_devices.h"
#include "monitor/missing/remembered_devices.h"
#include "monitor/missing/runtime_settings.h"
#include "monitor/missing/session_count.h"
#include "platform/process.h"
#include "platform/user_folders.h"
#include "platform/whole_file.h"
#include "record/session_record.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// Written no more often than this while the session goes on.
constexpr std::chrono::seconds kRewriteEvery{60};
/// The end waits this long at most for the list's last write, as it does for the log's and
/// the record's last lines.
constexpr std::chrono::milliseconds kLastWriteWait{500};

/// The list's writes go through a thread of their own, so that a folder that stops taking
/// writes (a hung network share) holds up neither the cycle nor an end. Only the newest text
/// is worth writing: one handed over while a write is under way replaces any still waiting.
struct ListWriter {
    std::mutex lock;
    std::condition_variable changed;
    std::string text;
    bool waiting = false;  ///< `text` is still to be written
    bool writing = false;  ///< the thread is in a write
    bool started = false;
    bool failed = false;   ///< said once; the thread's own
};

/// Everything the check keeps for the session. Made at the connection, only with --missing, so
/// that a run without the word constructs nothing of it (its texts would cost pages at start).
struct MissingCheck {
    fs::path listPath;
    /// As read at the connection: what the lines compare with, and what a merge starts from.
    std::vector<RememberedDevice> remembered;
    /// The devices of this session, by serial, as last seen.
    std::vector<RememberedDevice> seen;
    SessionCount count;
    /// Bit i: index i's device is among `seen` with the slot and serial it has now.
    std::uint64_t noted = 0;
    BodySlot notedSlots[kCycleDeviceCount]{};
    std::string notedSerials[kCycleDeviceCount];
    std::string notedModels[kCycleDeviceCount];
    /// The list changed since it was last written (only once the session counts).
    bool unwritten = false;
    std::chrono::steady_clock::time_point writtenAt{};
    CycleMoment lastMoment;
    ListWriter writer;
};
MissingCheck* gCheck = nullptr;
PropertyText gText;

void say(const std::string& text)
{
    printConsole(ConsoleStream::Error, "trackwatch: %s\n", text.c_str());
    notifyInHeadset(text);
}

fs::path listPath()
{
    const fs::path state = userStateFolder();
    return state.empty() ? state : state / "trackwatch" / "devices.json";
}

void readRememberedDevices()
{
    gCheck->listPath = listPath();
    if (gCheck->listPath.empty())
        return;
    std::string text;
    std::string reason;
    const WholeFileRead read =
        readWholeFile(gCheck->listPath, kRememberedDevicesFileMaxBytes, text, reason);
    if (read == WholeFileRead::Missing)
        return;
    if (read == WholeFileRead::TooLarge)
        reason = "larger than " + std::to_string(kRememberedDevicesFileMaxBytes / 1024) + " KB";
    if (read == WholeFileRead::Read && parseRememberedDevices(text, gCheck->remembered, reason))
        return;
    printConsole(ConsoleStream::Error, "trackwatch: %s: %s; starting a new list\n",
                 gCheck->listPath.u8string().c_str(), reason.c_str());
}

/// The drivers the runtime's settings say it will not load; nothing when it has none to read.
void sayBlockedDrivers(const CycleMoment& moment)
{
    const fs::path registryPath = openvrPathRegistryFile();
    std::string text;
    std::string reason;
    std::string config;
    if (registryPath.empty() ||
        readWholeFile(registryPath, kPathRegistryMaxBytes, text, reason) != WholeFileRead::Read ||
        !configFolderFromPathRegistry(text, config))
        return;
    const fs::path settingsPath = fs::u8path(config) / kRuntimeSettingsFileName;
    std::vector<DriverSettings> drivers;
    if (readWholeFile(settingsPath, kRuntimeSettingsMaxBytes, text, reason) !=
            WholeFileRead::Read ||
        !parseRuntimeSettings(text, drivers))
        return;
    text = std::string();
    for (const BlockedDriver& driver : findBlockedDrivers(drivers, gCheck->remembered)) {
        say(blockedDriverText(driver));
        recordDriverBlocked(driver.name, driver.why, moment);
    }
}

std::string localDate(std::int64_t wallMs)
{
    return std::string(formatIsoLocalTime(wallMs).data(), 10);
}

RememberedClass rememberedClass(vr::ETrackedDeviceClass deviceClass)
{
    return deviceClass == vr::TrackedDeviceClass_Controller       ? RememberedClass::Controller
           : deviceClass == vr::TrackedDeviceClass_TrackingReference ? RememberedClass::BaseStation
                                                                     : RememberedClass::Tracker;
}

/// The device at `index` as `seen` keeps it, the newest sighting of its serial.
void noteSeen(const CycleDevices& devices, vr::TrackedDeviceIndex_t index)
{
    const std::string& serial = gCheck->notedSerials[index];
    if (serial.empty())
        return; // nothing to know it by next time
    RememberedDevice device;
    device.serial = serial;
    device.deviceClass = rememberedClass(devices.classes[index]);
    if (device.deviceClass != RememberedClass::BaseStation)
        device.bodyPart = std::string(bodySlotName(devices.slots[index]));
    device.trackingSystem = std::string(devices.trackingSystems[index].view());
    device.model = gCheck->notedModels[index];
    for (RememberedDevice& kept : gCheck->seen)
        if (kept.serial == device.serial) {
            kept = std::move(device);
            return;
        }
    gCheck->seen.push_back(std::move(device));
}

/// Reads what only a newly seen device needs: its tracking system and model.
void readNewDevice(CycleDevices& devices, vr::TrackedDeviceIndex_t index, std::string_view serial)
{
    gCheck->notedSerials[index] = std::string(serial);
    getStringTrackedDeviceProperty(index, vr::Prop_TrackingSystemName_String,
                                   devices.trackingSystems[index]);
    getStringTrackedDeviceProperty(index, vr::Prop_ModelNumber_String, gText);
    gCheck->notedModels[index] = std::string(gText.view());
}

/// Notes the devices that are new this cycle, or changed their slot; true when `seen` changed.
bool noteCycleDevices(CycleDevices& devices)
{
    bool changed = false;
    for (std::uint64_t watched = devices.watched; watched != 0; watched &= watched - 1) {
        const auto index = static_cast<vr::TrackedDeviceIndex_t>(__builtin_ctzll(watched));
        const std::uint64_t bit = std::uint64_t{1} << index;
        const std::string_view serial = deviceSerial(devices, index);
        if ((gCheck->noted & bit) != 0 && gCheck->notedSlots[index] == devices.slots[index] &&
            gCheck->notedSerials[index] == serial)
            continue;
        if ((gCheck->noted & bit) == 0 || gCheck->notedSerials[index] != serial)
            readNewDevice(devices, index, serial);
        gCheck->noted |= bit;
        gCheck->notedSlots[index] = devices.slots[index];
        noteSeen(devices, index);
        changed = true;
    }
    // Base stations: connected, never watched, and their serial read only when first seen.
    for (std::uint64_t others = devices.connected & ~devices.watched & ~gCheck->noted; others != 0;
         others &= others - 1) {
        const auto index = static_cast<vr::TrackedDeviceIndex_t>(__builtin_ctzll(others));
        if (devices.classes[index] != vr::TrackedDeviceClass_TrackingReference)
            continue;
        getStringTrackedDeviceProperty(index, vr::Prop_SerialNumber_String, gText);
        readNewDevice(devices, index, gText.view());
        gCheck->noted |= std::uint64_t{1} << index;
        noteSeen(devices, index);
        changed = true;
    }
    return changed;
}

/// At the moment the session counts: what the remembered devices say is not here.
void sayWhatIsMissing(const CycleDevices& devices, const CycleMoment& moment)
{
    std::vector<RememberedDevice> connected;
    for (std::uint64_t watched = devices.watched; watched != 0; watched &= watched - 1) {
        const auto index = static_cast<vr::TrackedDeviceIndex_t>(__builtin_ctzll(watched));
        RememberedDevice device;
        device.deviceClass = rememberedClass(devices.classes[index]);
        device.bodyPart = std::string(bodySlotName(devices.slots[index]));
        connected.push_back(std::move(device));
    }
    for (const MissingBodyPart& missing : findMissingBodyParts(gCheck->remembered, connected)) {
        say(missingBodyPartText(missing));
        recordMissing(missing.bodyPart, missing.serial, missing.lastSeen, moment);
    }
    MissingBaseStations stations;
    if (findMissingBaseStations(gCheck->remembered, gCheck->seen, stations)) {
        say(missingBaseStationsText(stations));
        recordBaseStations(stations.seen, stations.remembered, stations.missing, moment);
    }
}

void writeListNow(const fs::path& path, const std::string& text, bool& failed)
{
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    std::string reason;
    if (!replaceWholeFile(path, text, reason) && !failed) {
        // Once: a folder that cannot be written now will not be a minute later either.
        failed = true;
        printConsole(ConsoleStream::Error,
                     "trackwatch: %s: %s; this session's devices are not remembered\n",
                     path.u8string().c_str(), reason.c_str());
    }
}

void runListWriter(MissingCheck* check)
{
    // As the other writers: the end's signals are the cycle's to take, and a file size limit
    // fails the write instead of ending the process.
    blockSignalsOnThisThread();
    ListWriter& writer = check->writer;
    std::unique_lock<std::mutex> hold(writer.lock);
    for (;;) {
        writer.changed.wait(hold, [&] { return writer.waiting; });
        std::string text = std::move(writer.text);
        writer.text = std::string();
        writer.waiting = false;
        writer.writing = true;
        hold.unlock();
        writeListNow(check->listPath, text, writer.failed);
        hold.lock();
        writer.writing = false;
        writer.changed.notify_all();
    }
}

/// Hands the text to the list's writer, never waiting on the file.
void handOverList(std::string text)
{
    ListWriter& writer = gCheck->writer;
    std::lock_guard<std::mutex> hold(writer.lock);
    writer.text = std::move(text);
    writer.waiting = true;
    if (!writer.started) {
        writer.started = true;
        std::thread(runListWriter, gCheck).detach(); // kept until the process ends
    }
    writer.changed.notify_all();
}

/// Waits at most `wait` for the list's writer to have written everything handed to it.
void waitForListWritten(std::chrono::milliseconds wait)
{
    ListWriter& writer = gCheck->writer;
    std::unique_lock<std::mutex> hold(writer.lock);
    writer.changed.wait_for(hold, wait, [&] { return !writer.waiting && !writer.writing; });
}

void writeList(const CycleMoment& moment)
{
    gCheck->unwritten = false;
    gCheck->writtenAt = moment.steady;
    if (gCheck->listPath.empty())
        return;
    const std::vector<RememberedDevice> list =
        mergeCountedSession(gCheck->remembered, gCheck->seen, localDate(moment.wallMs));
    handOverList(rememberedDevicesText(list));
}


} // namespace

void startMissingCheck(const CycleMoment& moment)
{
    gCheck = new MissingCheck; // kept until the process ends
    gCheck->count = startSessionCount(moment.steady);
    readRememberedDevices();
    sayBlockedDrivers(moment);
}

void checkWhatIsMissing(CycleDevices& devices, const CycleMoment& moment)
{
    gCheck->lastMoment = moment;
    const bool changed = noteCycleDevices(devices);
    if (!gCheck->count.counts) {
        const int level = getTrackedDeviceActivityLevel(vr::k_unTrackedDeviceIndex_Hmd);
        if (!noteHeadsetActivity(gCheck->count, level, moment.steady))
            return;
        // Due from now: an end that comes while the lines go out (a notification's call
        // checks for one) still writes the list.
        gCheck->unwritten = true;
        sayWhatIsMissing(devices, moment);
        writeList(moment);
        return;
    }
    gCheck->unwritten = gCheck->unwritten || changed;
    if (gCheck->unwritten && moment.steady - gCheck->writtenAt >= kRewriteEvery)
        writeList(moment);
}

void saveRememberedDevicesAtEnd()
{
    if (gCheck == nullptr || !gCheck->count.counts)
        return;
    if (gCheck->unwritten)
        writeList(gCheck->lastMoment);
    if (gCheck->writer.started)
        waitForListWritten(kLastWriteWait);
}
