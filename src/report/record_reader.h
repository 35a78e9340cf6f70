#pragma once

#include "clock_text.h"
#include "record/record_vocabulary.h"

#include <cstddef>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// One device of a session: an index with the texts it had. When an index turns up with other
/// texts, that is another device and gets a row of its own.
struct RecordDevice {
    std::uint32_t index = 0;
    /// The slot's name; should it change (a controller handed to the other hand), the names
    /// in the order seen, joined by '/'.
    std::string slot;
    std::string type;
    std::string serial;
};

/// "LeftFoot #5", the short name of a device in lists.
std::string deviceShortName(const RecordDevice& device);

/// A device line without "result": a record from before the field, or a device switched off.
constexpr std::int32_t kNoTrackingResult = INT32_MIN;

struct StateChange {
    std::int64_t tMs = 0;
    /// The line's own "time" on the local clock: the moment the console printed for the same
    /// change. Start time + t_ms when the line's time cannot be read.
    std::int64_t wallMs = 0;
    std::uint32_t device = 0; ///< into RecordSession::devices
    DeviceState state = DeviceState::Tracking;
    /// The pose's tracking result (OpenVR's number), or kNoTrackingResult. A line may change
    /// only this, with the state staying.
    std::int32_t result = kNoTrackingResult;
};

/// A battery line: a device's charge at a moment.
struct BatteryReading {
    std::int64_t tMs = 0;
    std::int64_t wallMs = 0;
    std::uint32_t device = 0; ///< into RecordSession::devices
    float level = 0;          ///< 0 to 1
    bool charging = false;
};

/// A line of --missing: a body part with no device yet, remembered base stations not seen, or
/// a driver the runtime does not load; what the session started without.
struct MissingNote {
    RecordEvent event = RecordEvent::Missing; ///< Missing, BaseStations or DriverBlocked
    std::int64_t tMs = 0;
    std::string slot;     ///< Missing: the body part
    std::string serial;   ///< Missing: the device last seen there
    std::string lastSeen; ///< Missing: when, YYYY-MM-DD
    std::int64_t seen = 0;       ///< BaseStations
    std::int64_t remembered = 0; ///< BaseStations
    std::vector<std::string> missing; ///< BaseStations: their serials
    std::string driver;                                  ///< DriverBlocked
    DriverBlockCause why = DriverBlockCause::SafeMode;  ///< DriverBlocked
};

/// An avatar line: what --avatar-check found of an avatar the session read.
struct AvatarReading {
    std::int64_t tMs = 0;
    std::int64_t wallMs = 0;
    std::string id;
    std::int64_t takes = 0;
    std::int64_t sends = 0;
    std::vector<std::string> wrongType;
    std::vector<std::string> needsWord;
    std::vector<std::string> unknown;
    std::vector<std::string> staleConfig;
};

/// A start line's "interval_ms" that cannot be read.
constexpr std::int64_t kUnknownInterval = -1;

/// One session: a start line and what followed it up to the end line, the next start line or
/// the end of the file.
struct RecordSession {
    std::string file;
    std::size_t startLine = 0;
    std::string version; ///< "" when the start line has none that can be read
    RecordTime start;
    std::int64_t intervalMs = 0; ///< kUnknownInterval when the start line has none that can be read
    std::vector<RecordDevice> devices;
    std::vector<StateChange> changes; ///< in the record's order; tMs never decreases
    std::vector<BatteryReading> batteries; ///< in the record's order
    std::vector<AvatarReading> avatars;    ///< in the record's order
    std::vector<MissingNote> missingNotes; ///< in the record's order
    std::int64_t lastMs = 0;          ///< t_ms of the session's last line
    std::int64_t lastWallMs = 0;      ///< and its own "time" (see StateChange::wallMs)
    bool ended = false;               ///< an end line was read
    /// Its last line was cut off in the middle of a write: trackwatch ended while writing it.
    /// A session without an end line whose last line is whole may still be running.
    bool cutOff = false;
    std::string endHow;
    int endSignal = 0; ///< the end line's "signal", 0 without one
};

struct SkippedLine {
    std::size_t line = 0;
    std::string reason;
};

/// Skipped lines a file keeps word of; more are only counted.
constexpr std::size_t kListedSkippedLines = 10;

/// A record file as read: its sessions and the lines left out.
struct RecordFile {
    std::string name;
    std::vector<RecordSession> sessions;
    std::vector<SkippedLine> skipped; ///< the first kListedSkippedLines
    std::size_t skippedCount = 0;
    /// Lines cut off by a crash in the middle of a write: a JSON object cut short (it begins
    /// with '{' and the text ends inside it) at the end of the file or just before a start line
    /// (the next session, appended). Left out too, but not counted among the skipped.
    std::vector<std::size_t> tornLines;
    /// Lines with more than white space in them.
    std::size_t contentLines = 0;
    /// Start lines read although a field of theirs could not be, and how (the first
    /// kListedSkippedLines).
    std::vector<SkippedLine> mended;
};

/// Where a line falls: only lines in a session are read into it.
enum class RecordPlace : std::uint8_t { BeforeFirstStart, InSession, AfterEnd, AfterSkippedStart };

/// What the last line read into a session changed there, so it can be taken back when the
/// lines after it show that its t_ms was wrong.
struct LineUndo {
    std::size_t line = 0; ///< 0 when there is nothing to take back
    std::int64_t lastMs = 0;
    std::int64_t lastWallMs = 0;
    std::size_t changes = 0;
    std::size_t devices = 0;
    std::size_t batteries = 0;
    std::size_t avatars = 0;
    std::uint32_t index = 0;
    std::int64_t rowAtIndex = -1;
    std::int64_t renamedRow = -1; ///< a device whose slot the line added to, or -1
    std::string slot;             ///< that device's slot before
    /// Its t_ms agreed with its own "time" (or the time could not be read, which says nothing).
    bool clockAgrees = true;
    /// Its t_ms was more than a day from its own "time", and `byTimeMs` is where that time puts
    /// it: there it goes should it be the session's last line, which no later line can correct.
    bool farFromTime = false;
    std::int64_t byTimeMs = 0;
};

/// Reading one file a line at a time. Plain data: the fields below `file` are the reading's
/// own state.
struct RecordReader {
    RecordFile file;
    std::size_t lineNumber = 0;
    RecordPlace place = RecordPlace::BeforeFirstStart;
    /// Per device index, the row in the last session that holds it now, or -1.
    std::int64_t deviceAt[kHighestRecordedDeviceIndex + 1] = {};
    /// The last line with content, when it was a JSON object cut short: it may yet turn out
    /// to be torn.
    std::size_t cutShortLine = 0;
    LineUndo undo;
    /// The last session's start line had no "time" that could be read, and no line since has
    /// given one: its moments are counted from 0 until a line's own time (less its t_ms) says
    /// where it began.
    bool startUnknown = false;
    /// The last session's end line was more than a day from its own time, and where that time
    /// puts it.
    bool endFarFromTime = false;
    std::int64_t endByTimeMs = 0;
    /// Why that start line's time could not be read, and the lines read into its session
    /// meanwhile: should none give the start, they are skipped with it.
    std::string startUnknownReason;
    std::vector<std::size_t> linesWithoutStart;
};

RecordReader startRecord(std::string name);

/// Reads the next line of the file (without its line feed; a trailing carriage return is
/// dropped).
void readRecordLine(RecordReader& reader, std::string_view line);

/// Ends the reading and hands back the file.
RecordFile finishRecord(RecordReader& reader);

/// The whole of a file's text at once (lines split at line feeds).
RecordFile readRecordText(std::string name, std::string_view text);
