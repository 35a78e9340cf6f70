/*
 * Keeps the session record: opens or creates the file, then appends one JSON object per line for
 * the start, device and battery changes, findings and the end. The state is one global record,
 * used in the order openSessionRecord, then startSessionRecord or abandonSessionRecord, then the
 * other record functions. Those build a line with timedLine and hand it to writeLine, which
 * flushes it at once. Without an open file, or after a failed write, they do nothing, so callers
 * need not ask whether recording is on. Until the start line, what this run created can be taken
 * back, even from a signal handler.
 */
#include "record/session_record.h"

#include "console_output.h"
#include "local_time.h"
#include "platform/new_file.h"
#include "version.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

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

// What was last written about one device; recordDevice and recordBattery compare against it so
// that only changes make a line.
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
    // Null when nothing is recorded, which every record function checks first.
    std::FILE* file = nullptr;
    // Whether this run made the file; only then may abandonSessionRecord delete it.
    bool created = false;
    // Set by the first failure and never cleared, so the user is told once; the file itself stays
    // open.
    bool stopped = false;
    // The zero of every "t_ms", set by startSessionRecord; lines with a time offset must come
    // after it.
    std::chrono::steady_clock::time_point start;
    std::array<DeviceRecord, vr::k_unMaxTrackedDeviceCount> devices;
    // Big enough for any line, so each line leaves in the one write of its flush.
    std::array<char, 64 * 1024> buffer{};
};
Record gRecord;
/// The file as opened, and as UTF-8 for messages.
std::filesystem::path gRecordFile;
std::string gRecordPath;
/// The folders this run created for the record, the outermost first.
std::vector<std::filesystem::path> gCreatedFolders;
/// Set while a file this run created (gRecordFile) waits for its start line: gRecordFile and
/// gCreatedFolders do not change meanwhile, so a signal handler may read them.
std::atomic<bool> gUnstartedFileMade{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

using Json = nlohmann::ordered_json;

std::int64_t sinceStartMilliseconds(std::chrono::steady_clock::time_point at)
{
    using namespace std::chrono;
    // Measured on the steady clock, so a change of the system's time does not make "t_ms" jump.
    // Fractions are dropped: 1999.9 ms gives 1999.
    return duration_cast<milliseconds>(at - gRecord.start).count();
}

void stopRecording(const char* reason)
{
    printConsole(ConsoleStream::Error, "trackwatch: recording stopped: %s: %s\n",
                 gRecordPath.c_str(), reason);
    gRecord.stopped = true;
}

bool fileWasRemoved()
{
#ifdef _WIN32
    return false; // an open file cannot be removed on Windows
#else
    struct stat status {};
    // Writes to a file whose last name was removed still succeed, so only the link count of zero
    // shows that the lines are going nowhere.
    return fstat(fileno(gRecord.file), &status) == 0 && status.st_nlink == 0;
#endif
}

void writeLine(const Json& line)
{
    if (gRecord.file == nullptr || gRecord.stopped)
        return;
    // Texts from drivers are not always valid UTF-8; the record always is.
    std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    // Cleared so that a failure that sets no errno is reported as "write failed", not with the
    // reason of some earlier call.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), gRecord.file) != text.size() ||
        std::fflush(gRecord.file) != 0) {
        stopRecording(errno != 0 ? std::strerror(errno) : "write failed");
        return;
    }
    if (fileWasRemoved())
        stopRecording("the file was removed");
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

// State and result come from `device`, so the caller must update it before calling.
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
        // A code in the table is written as its name, 200 as "Running_OK"; an unknown one stays a
        // number, so a reader must accept both types.
        if (const char* result = trackingResultName(device.result))
            line[named(RecordField::Result)] = result;
        else
            line[named(RecordField::Result)] = device.result;
    }
    writeLine(line);
}

bool endsInRecordExtension(const std::string& path)
{
    // In lower case, because only the path's letters are lowered before comparing: "RUN.JSONL"
    // matches too.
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
    // With only /a existing, /a/b/c gives /a/b, then /a/b/c. A relative path ends at the empty
    // parent, and a root, being its own parent, at the break below.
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
    std::error_code error;
    // `remove` refuses a folder that is not empty, so one that has meanwhile received other files
    // stays. Going innermost first empties each parent before its turn.
    for (auto folder = gCreatedFolders.rbegin(); folder != gCreatedFolders.rend();
         ++folder)
        std::filesystem::remove(*folder, error);
    gCreatedFolders.clear();
}

} // namespace

std::string formatFileStamp(std::int64_t millisecondsSinceEpoch)
{
    const LocalMoment moment = localMoment(millisecondsSinceEpoch);
    char text[32];
    // Year first and fixed width, so that names sort by time.
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &moment.local);
    return text;
}

bool openSessionRecord(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path named = pathFromArgument(path);
    fs::path folder;
    // Three cases: an existing folder gets a new file in it, a missing path without the .jsonl
    // ending becomes such a folder, and anything else is the record file itself, appended to if it
    // exists.
    if (fs::is_directory(named, error)) {
        folder = named;
    } else if (!fs::exists(named, error) && !endsInRecordExtension(path)) {
        // `--record ~/trackwatch-sessions` names a folder to be, not a file without extension.
        gCreatedFolders = foldersToCreate(named);
        // A false result without an error means there was nothing left to create, which is no
        // failure.
        if (!fs::create_directories(named, error) && error) {
            gRecordPath = named.u8string();
            printConsole(ConsoleStream::Error, "trackwatch: cannot create the record folder %s: %s\n",
                         gRecordPath.c_str(), error.message().c_str());
            return false;
        }
        folder = named;
    }
    // Cleared so that the message below cannot name the error of an earlier call.
    errno = 0;
    if (folder.empty()) {
        // Asked before opening, since opening for append creates a missing file.
        gRecord.created = !fs::exists(named, error);
        gRecordFile = named;
        gRecord.file = openFileForAppend(named);
    } else {
        // Created, never merely opened: two runs starting in the same second each get a file
        // of their own, the later one the next free name.
        const std::string stem = "trackwatch-" + formatFileStamp(wallClockMilliseconds());
        bool taken = true;
        // Goes on only while `taken` says the name is in use; any other failure ends it with a
        // null file. The second try is named with "-2", there being no "-1".
        for (int count = 1; taken && count < 10000; ++count) {
            gRecordFile = folder / fs::u8path(count == 1 ? stem + ".jsonl"
                                                         : stem + "-" + std::to_string(count) +
                                                               ".jsonl");
            gRecord.file = createNewFileForAppend(gRecordFile, taken);
        }
        gRecord.created = gRecord.file != nullptr;
    }
    gRecordPath = gRecordFile.u8string();
    if (gRecord.file == nullptr) {
        printConsole(ConsoleStream::Error, "trackwatch: cannot open the record %s: %s\n",
                     gRecordPath.c_str(), errno != 0 ? std::strerror(errno) : "cannot be opened");
        removeCreatedFolders();
        return false;
    }
    // Has to come before the first write to the stream. The buffer is part of a global, so it
    // outlives the file's use.
    std::setvbuf(gRecord.file, gRecord.buffer.data(), _IOFBF, gRecord.buffer.size());
    // Stored last, with release order: a handler that sees the flag also sees the finished path
    // and folder list. A file that already existed is not marked, so it is never taken back.
    if (gRecord.created)
        gUnstartedFileMade.store(true, std::memory_order_release);
    return true;
}

std::string sessionRecordPath()
{
    // Still gives the path after recording has stopped, as the file stays open.
    return gRecord.file != nullptr ? gRecordPath : std::string();
}

// Only reads the shared state: it neither closes the stream nor clears the list, as a signal
// handler may have interrupted code using them. The file goes before the folders, which must be
// empty to be removed.
void takeBackUnstartedRecordAtOnce()
{
    if (!gUnstartedFileMade.load(std::memory_order_acquire))
        return;
    removeAtOnce(gRecordFile, false);
    for (auto folder = gCreatedFolders.rbegin(); folder != gCreatedFolders.rend(); ++folder)
        removeAtOnce(*folder, true);
}

void abandonSessionRecord()
{
    // Cleared before anything is undone, so that a handler arriving from here on does not walk a
    // folder list that is being emptied.
    gUnstartedFileMade.store(false);
    if (gRecord.file == nullptr)
        return;
    // Closed first, because Windows does not remove a file that is still open here.
    std::fclose(gRecord.file);
    gRecord.file = nullptr;
    std::error_code error;
    if (gRecord.created)
        std::filesystem::remove(gRecordFile, error);
    removeCreatedFolders();
}

void startSessionRecord(std::uint32_t intervalMs)
{
    // From here on the file is kept, even if the session is interrupted before its start line is
    // written.
    gUnstartedFileMade.store(false);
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
    if (gRecord.file == nullptr || gRecord.stopped || index >= gRecord.devices.size())
        return;
    DeviceRecord& device = gRecord.devices[index];
    // A device that was never on gets no "off" line, and one already off gets no second. The
    // stored result stays as it was; the next line follows anyway because the state differs.
    if (state == DeviceState::Off) {
        if (!device.seen || device.state == DeviceState::Off)
            return;
    } else {
        // A new tracking result alone is enough for a line, even when the state is the same.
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
    if (gRecord.file == nullptr || gRecord.stopped || index >= gRecord.devices.size())
        return;
    DeviceRecord& device = gRecord.devices[index];
    // Measured from the last level written, not the last one read, so a slow drain adds up until
    // it makes a full step.
    const float moved = level > device.level ? level - device.level : device.level - level;
    // Levels come as floats: 0.50 to 0.49 is a step of 0.00999999, which counts as 0.01.
    if (!firstRead && device.batteryWritten && device.charging == charging &&
        moved + 1e-6f < kRecordedBatteryStep)
        return;
    // The level is kept unrounded for the next comparison; only the written number is rounded.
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
    if (gRecord.file == nullptr || gRecord.stopped)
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
    if (gRecord.file == nullptr || gRecord.stopped)
        return;
    Json line = timedLine(RecordEvent::BaseStations, moment);
    line[named(RecordField::Seen)] = seen;
    line[named(RecordField::Remembered)] = remembered;
    // Becomes a JSON array, [] when none is missing.
    line[named(RecordField::MissingSerials)] = missing;
    writeLine(line);
}

void recordDriverBlocked(std::string_view driver, DriverBlockCause why, const CycleMoment& moment)
{
    if (gRecord.file == nullptr || gRecord.stopped)
        return;
    Json line = timedLine(RecordEvent::DriverBlocked, moment);
    line[named(RecordField::Driver)] = std::string(driver);
    line[named(RecordField::Why)] = driverBlockCauseName(why);
    writeLine(line);
}

void recordAvatar(const AvatarRecord& avatar)
{
    if (gRecord.file == nullptr || gRecord.stopped)
        return;
    // Takes the time itself, as an avatar is not tied to a caller's cycle moment.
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
    if (gRecord.file == nullptr || gRecord.stopped)
        return;
    Json line = timedLine(RecordEvent::End, takeCycleMoment());
    line[named(RecordField::How)] = endCauseName(cause);
    // Zero or less means that no signal ended the session, and the field is left out.
    if (signalNumber > 0)
        line[named(RecordField::Signal)] = signalNumber;
    writeLine(line);
}
