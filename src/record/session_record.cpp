#include "record/session_record.h"

#include "console_output.h"
#include "file_writer.h"
#include "local_time.h"
#include "platform/new_file.h"
#include "version.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

struct DeviceRecord {
    // Not DeviceState::Unseen, whose value is not zero: the table must stay all zero bytes.
    bool seen = false;
    DeviceState state = DeviceState::Tracking;
    int result = 0;
    // The last battery line's values; `batteryWritten` false until one is written.
    bool batteryWritten = false;
    bool charging = false;
    float level = 0.0f;
};

// Constant-initialised (no member needs code to construct it), so its pages stay untouched
// zero pages in a run without --record.
struct Record {
    std::chrono::steady_clock::time_point start;
    std::array<DeviceRecord, vr::k_unMaxTrackedDeviceCount> devices;
};
Record gRecord;
/// The record's file and its writer thread: no line is written where it is made.
FileWriter gRecordFile;
/// The folders this run created for the record, the outermost first.
std::vector<std::filesystem::path> gCreatedFolders;
/// Set while gCreatedFolders holds folders a signal handler may take back: it does not change
/// meanwhile.
std::atomic<bool> gFoldersMade{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");
/// Set by the first end to take back what a record that never got a line leaves.
std::atomic<bool> gSettled{false};
/// How long an orderly exit waits for the record to take its last lines (the log and the
/// console wait theirs too, all within the end's 3 s).
constexpr int kRecordDrainMs = 500;

using Json = nlohmann::ordered_json;

std::int64_t sinceStartMilliseconds(std::chrono::steady_clock::time_point at)
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(at - gRecord.start).count();
}

bool recording()
{
    return fileWriterOpen(gRecordFile) && !fileWriterStopped(gRecordFile);
}

/// The record writer's lines (recording stopped, lines dropped, another trackwatch holds it), on
/// standard error and in the log.
void tellOfRecord(std::string_view line)
{
    writeConsoleText(ConsoleStream::Error, line);
}

void writeLine(const Json& line)
{
    if (!recording())
        return;
    // Texts from drivers are not always valid UTF-8; the record always is.
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    appendToFile(gRecordFile, text);
}

const char* named(RecordField field)
{
    return recordFieldName(field);
}

Json timedLine(RecordEvent event, const CycleMoment& moment)
{
    Json line;
    line[named(RecordField::Event)] = recordEventName(event);
    line[named(RecordField::TMs)] = sinceStartMilliseconds(moment.steady);
    line[named(RecordField::Time)] = formatIsoLocalTime(moment.wallMs).data();
    return line;
}

void writeDeviceLine(vr::TrackedDeviceIndex_t index, const DeviceRecord& device, BodySlot slot,
                     std::string_view type, std::string_view serial, const CycleMoment& moment)
{
    Json line = timedLine(RecordEvent::Device, moment);
    line[named(RecordField::Index)] = index;
    line[named(RecordField::Slot)] = std::string(bodySlotName(slot));
    line[named(RecordField::Type)] = std::string(type);
    line[named(RecordField::Serial)] = std::string(serial);
    line[named(RecordField::State)] = deviceStateName(device.state);
    // Why a device is lost (or tracked badly); an off device has no pose to speak of.
    if (device.state != DeviceState::Off) {
        if (const char* result = trackingResultName(device.result))
            line[named(RecordField::Result)] = result;
        else
            line[named(RecordField::Result)] = device.result;
    }
    writeLine(line);
}

bool endsInRecordExtension(const std::string& path)
{
    constexpr std::string_view kExtension = ".jsonl";
    if (path.size() < kExtension.size())
        return false;
    const std::string_view end = std::string_view(path).substr(path.size() - kExtension.size());
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(end[i])) != kExtension[i])
            return false;
    return true;
}

/// The folders of `folder` that do not exist yet, the outermost first.
std::vector<std::filesystem::path> foldersToCreate(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    for (std::filesystem::path at = folder; !at.empty() && !std::filesystem::exists(at, error);
         at = at.parent_path()) {
        missing.insert(missing.begin(), at);
        if (at == at.parent_path())
            break;
    }
    return missing;
}

/// Takes back the folders a run that never started created: only while empty, innermost first.
void removeCreatedFolders()
{
    gFoldersMade.store(false);
    std::error_code error;
    for (auto folder = gCreatedFolders.rbegin(); folder != gCreatedFolders.rend();
         ++folder)
        std::filesystem::remove(*folder, error);
    gCreatedFolders.clear();
}

void settleAtExit()
{
    settleSessionRecord(kRecordDrainMs);
}

} // namespace

std::string formatFileStamp(std::int64_t millisecondsSinceEpoch)
{
    const LocalMoment moment = localMoment(millisecondsSinceEpoch);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &moment.local);
    return text;
}

bool openSessionRecord(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path named = pathFromArgument(path);
    fs::path folder;
    if (fs::is_directory(named, error)) {
        folder = named;
    } else if (!fs::exists(named, error) && !endsInRecordExtension(path)) {
        // `--record ~/trackwatch-sessions` names a folder to be, not a file without extension.
        gCreatedFolders = foldersToCreate(named);
        gFoldersMade.store(!gCreatedFolders.empty());
        if (!fs::create_directories(named, error) && error) {
            printConsole(ConsoleStream::Error, "trackwatch: cannot create the record folder %s: %s\n",
                         named.u8string().c_str(), error.message().c_str());
            return false;
        }
        folder = named;
    }
    FileWriterSetup setup;
    setup.stoppedWords = "recording stopped";
    setup.holdForSession = true;
    setup.tell = tellOfRecord;
    if (folder.empty()) {
        setup.path = named.u8string();
        setup.takenName = TakenName::AppendUnlessHeld;
    } else {
        // Named only once its start line is in it, never merely opened: two runs starting in
        // the same second each get a file of their own, the later one the next free name.
        setup.path = (folder / fs::u8path("trackwatch-" + formatFileStamp(wallClockMilliseconds()) +
                                          ".jsonl"))
                         .u8string();
        setup.takenName = TakenName::NextFreeName;
    }
    errno = 0;
    if (!openFileWriter(gRecordFile, setup)) {
        printConsole(ConsoleStream::Error, "trackwatch: cannot open the record %s: %s\n",
                     setup.path.c_str(), errno != 0 ? std::strerror(errno) : "cannot be opened");
        removeCreatedFolders();
        return false;
    }
    std::atexit(settleAtExit);
    return true;
}

std::string sessionRecordPath()
{
    return fileWriterPath(gRecordFile);
}

void takeBackUnstartedRecordAtOnce()
{
    if (gRecordFile.named.load())
        return;
    // The folders too while the file is still being opened: they are made first.
    takeBackUnnamedFileAtOnce(gRecordFile);
    if (!gFoldersMade.load(std::memory_order_acquire))
        return;
    for (auto folder = gCreatedFolders.rbegin(); folder != gCreatedFolders.rend(); ++folder)
        removeAtOnce(*folder, true);
}

void abandonSessionRecord()
{
    abandonUnnamedFile(gRecordFile);
    removeCreatedFolders();
}

void settleSessionRecord(int waitMs)
{
    drainFileWriter(gRecordFile, waitMs);
    if (gSettled.exchange(true) || !fileWriterOpen(gRecordFile) || gRecordFile.named.load())
        return;
    // Never got its start line: nothing of it stays, the folders made for it neither. Its writer
    // may be in a write this moment, so the file is only unnamed, not closed.
    takeBackUnnamedFileAtOnce(gRecordFile);
    if (gFoldersMade.load())
        for (auto folder = gCreatedFolders.rbegin(); folder != gCreatedFolders.rend(); ++folder)
            removeAtOnce(*folder, true);
}

void startSessionRecord(std::uint32_t intervalMs)
{
    gRecord.start = std::chrono::steady_clock::now();
    Json line;
    line[named(RecordField::Event)] = recordEventName(RecordEvent::Start);
    line[named(RecordField::Version)] = kTrackwatchVersion;
    line[named(RecordField::Time)] = formatIsoLocalTime(wallClockMilliseconds()).data();
    line[named(RecordField::IntervalMs)] = intervalMs;
    writeLine(line);
}

void recordDevice(vr::TrackedDeviceIndex_t index, DeviceState state, BodySlot slot,
                  std::string_view type, std::string_view serial, int trackingResult,
                  const CycleMoment& moment)
{
    if (!recording() || index >= gRecord.devices.size())
        return;
    DeviceRecord& device = gRecord.devices[index];
    if (state == DeviceState::Off) {
        if (!device.seen || device.state == DeviceState::Off)
            return;
    } else {
        if (device.seen && device.state == state && device.result == trackingResult)
            return;
        device.seen = true;
        device.result = trackingResult;
    }
    device.state = state;
    writeDeviceLine(index, device, slot, type, serial, moment);
}

void recordBattery(vr::TrackedDeviceIndex_t index, float level, bool charging, bool firstRead,
                   const CycleMoment& moment)
{
    if (!recording() || index >= gRecord.devices.size())
        return;
    DeviceRecord& device = gRecord.devices[index];
    const float moved = level > device.level ? level - device.level : device.level - level;
    // Levels come as floats: 0.50 to 0.49 is a step of 0.00999999, which counts as 0.01.
    if (!firstRead && device.batteryWritten && device.charging == charging &&
        moved + 1e-6f < kRecordedBatteryStep)
        return;
    device.batteryWritten = true;
    device.level = level;
    device.charging = charging;
    Json line = timedLine(RecordEvent::Battery, moment);
    line[named(RecordField::Index)] = index;
    // Four decimals: a float's 0.18 would otherwise come out as 0.18000000715255737.
    line[named(RecordField::Level)] = std::round(static_cast<double>(level) * 10000.0) / 10000.0;
    line[named(RecordField::Charging)] = charging;
    writeLine(line);
}

void recordMissing(std::string_view slot, std::string_view serial, std::string_view lastSeen,
                   const CycleMoment& moment)
{
    if (!recording())
        return;
    Json line = timedLine(RecordEvent::Missing, moment);
    line[named(RecordField::Slot)] = std::string(slot);
    line[named(RecordField::Serial)] = std::string(serial);
    line[named(RecordField::LastSeen)] = std::string(lastSeen);
    writeLine(line);
}

void recordBaseStations(std::size_t seen, std::size_t remembered,
                        const std::vector<std::string>& missing, const CycleMoment& moment)
{
    if (!recording())
        return;
    Json line = timedLine(RecordEvent::BaseStations, moment);
    line[named(RecordField::Seen)] = seen;
    line[named(RecordField::Remembered)] = remembered;
    line[named(RecordField::MissingSerials)] = missing;
    writeLine(line);
}

void recordDriverBlocked(std::string_view driver, DriverBlockCause why, const CycleMoment& moment)
{
    if (!recording())
        return;
    Json line = timedLine(RecordEvent::DriverBlocked, moment);
    line[named(RecordField::Driver)] = std::string(driver);
    line[named(RecordField::Why)] = driverBlockCauseName(why);
    writeLine(line);
}

void recordAvatar(const AvatarRecord& avatar)
{
    if (!recording())
        return;
    Json line = timedLine(RecordEvent::Avatar, takeCycleMoment());
    line[named(RecordField::Id)] = avatar.id;
    line[named(RecordField::Takes)] = avatar.takes;
    line[named(RecordField::Sends)] = avatar.sends;
    line[named(RecordField::WrongType)] = avatar.wrongType;
    line[named(RecordField::NeedsWord)] = avatar.needsWord;
    line[named(RecordField::Unknown)] = avatar.unknown;
    line[named(RecordField::StaleConfig)] = avatar.staleConfig;
    writeLine(line);
}

void recordSessionEnd(EndCause cause, int signalNumber)
{
    if (!recording())
        return;
    Json line = timedLine(RecordEvent::End, takeCycleMoment());
    line[named(RecordField::How)] = endCauseName(cause);
    if (signalNumber > 0)
        line[named(RecordField::Signal)] = signalNumber;
    writeLine(line);
}
