#include "record_reader.h"

#include "record/record_vocabulary.h"

#include "record_line.h"
#include "text_escape.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

bool isBlank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f'; });
}

using Field = RecordField;

std::string named(Field field)
{
    return "\"" + std::string(recordFieldName(field)) + "\"";
}

void skipLine(RecordFile& file, std::size_t line, std::string reason)
{
    ++file.skippedCount;
    if (file.skipped.size() < kListedSkippedLines)
        file.skipped.push_back({line, std::move(reason)});
}

/// How far apart a line's t_ms (a monotonic clock) and its "time" (the local clock) may drift
/// before they disagree: a minute, and a twentieth of the time since the start.
bool clocksAgree(std::int64_t tMs, std::int64_t sinceStartByTime)
{
    const std::int64_t apart =
        tMs > sinceStartByTime ? tMs - sinceStartByTime : sinceStartByTime - tMs;
    const std::int64_t elapsed = sinceStartByTime < 0 ? -sinceStartByTime : sinceStartByTime;
    return apart <= 60000 + elapsed / 20;
}

/// A last line whose t_ms is further than this from its own "time" takes its place from the
/// time: no monitor's clocks drift a day apart within a session.
constexpr std::int64_t kLastLineTrustMs = 24LL * 60 * 60 * 1000;

/// Where `time` puts a line whose t_ms disagrees with it by more than kLastLineTrustMs, since the
/// start line; nothing when they agree that well or the time cannot be read.
std::optional<std::int64_t> placeByTime(const RecordReader& reader,
                                        const std::optional<RecordTime>& time,
                                        const RecordSession& session, std::int64_t tMs)
{
    if (!time || reader.startUnknown)
        return std::nullopt;
    const std::int64_t byTime = time->utcMs() - session.start.utcMs();
    const std::int64_t apart = tMs > byTime ? tMs - byTime : byTime - tMs;
    if (apart <= kLastLineTrustMs)
        return std::nullopt;
    return byTime;
}

/// The session's last line, once no line can follow it: one whose t_ms is a day or more from its
/// own time would stretch the session (and its page) to that far-off moment, so it takes its
/// place from the time, never before the line above it. A far-ahead line in the middle costs only
/// itself the same way.
void placeLastLine(RecordReader& reader)
{
    LineUndo& undo = reader.undo;
    if (undo.line == 0 || !undo.farFromTime || reader.file.sessions.empty()) {
        undo = LineUndo{};
        return;
    }
    RecordSession& session = reader.file.sessions.back();
    const std::int64_t at = std::max(undo.lastMs, undo.byTimeMs);
    for (std::size_t i = undo.changes; i < session.changes.size(); ++i)
        session.changes[i].tMs = at;
    for (std::size_t i = undo.batteries; i < session.batteries.size(); ++i)
        session.batteries[i].tMs = at;
    for (std::size_t i = undo.avatars; i < session.avatars.size(); ++i)
        session.avatars[i].tMs = at;
    session.lastMs = at;
    undo = LineUndo{};
}

/// The lines at the session's end whose t_ms are all more than a day from their own times (a
/// monotonic clock that jumped, every line after the jump far ahead): no later line can correct
/// them, so as the last line alone they take their places from their times, in their order and
/// never before the line above the run. Lines with a time that cannot be read were placed by
/// their t_ms and end the run.
void placeFarRunByTime(RecordReader& reader)
{
    RecordSession& session = reader.file.sessions.back();
    const std::int64_t startWallMs = session.start.wallMs;
    const auto far = [&](std::int64_t tMs, std::int64_t wallMs) {
        const std::int64_t byTime = wallMs - startWallMs;
        return (tMs > byTime ? tMs - byTime : byTime - tMs) > kLastLineTrustMs;
    };
    std::size_t changes = session.changes.size();
    while (changes > 0 && far(session.changes[changes - 1].tMs, session.changes[changes - 1].wallMs))
        --changes;
    std::size_t batteries = session.batteries.size();
    while (batteries > 0 &&
           far(session.batteries[batteries - 1].tMs, session.batteries[batteries - 1].wallMs))
        --batteries;
    const bool lastLineFar = session.ended ? reader.endFarFromTime
                                           : changes < session.changes.size() ||
                                                 batteries < session.batteries.size();
    if (!lastLineFar)
        return;
    std::int64_t floor = 0;
    if (changes > 0)
        floor = session.changes[changes - 1].tMs;
    if (batteries > 0)
        floor = std::max(floor, session.batteries[batteries - 1].tMs);
    std::int64_t last = floor;
    for (std::int64_t at = floor; changes < session.changes.size(); ++changes) {
        StateChange& change = session.changes[changes];
        at = std::max(at, change.wallMs - startWallMs);
        change.tMs = at;
        last = std::max(last, at);
    }
    for (std::int64_t at = floor; batteries < session.batteries.size(); ++batteries) {
        BatteryReading& reading = session.batteries[batteries];
        at = std::max(at, reading.wallMs - startWallMs);
        reading.tMs = at;
        last = std::max(last, at);
    }
    session.lastMs = session.ended && reader.endFarFromTime ? std::max(last, reader.endByTimeMs)
                                                            : last;
}

/// Takes the session's last line back out: its t_ms was far ahead of the lines around it.
void retractLastLine(RecordReader& reader)
{
    LineUndo& undo = reader.undo;
    RecordSession& session = reader.file.sessions.back();
    skipLine(reader.file, undo.line,
             "\"t_ms\" " + std::to_string(session.lastMs) +
                 " is far ahead of the lines around it and of its own \"time\"");
    session.lastMs = undo.lastMs;
    session.lastWallMs = undo.lastWallMs;
    session.changes.resize(undo.changes);
    session.devices.resize(undo.devices);
    session.batteries.resize(undo.batteries);
    session.avatars.resize(undo.avatars);
    reader.deviceAt[undo.index] = undo.rowAtIndex;
    if (undo.renamedRow >= 0)
        session.devices[static_cast<std::size_t>(undo.renamedRow)].slot = std::move(undo.slot);
    undo = LineUndo{};
}

const char* outsideReason(RecordPlace place);

void mendLine(RecordFile& file, std::size_t line, std::string how)
{
    if (file.mended.size() < kListedSkippedLines)
        file.mended.push_back({line, std::move(how)});
}

/// The first line of a session whose start line's time could not be read that has a time of
/// its own: the session began that line's t_ms before it. The moments read so far were
/// counted from 0, so they move by the start now known.
void settleStart(RecordReader& reader, const RecordTime& time, std::int64_t tMs)
{
    RecordSession& session = reader.file.sessions.back();
    session.start = {time.wallMs - tMs, time.utcOffsetMinutes};
    const std::int64_t shift = session.start.wallMs;
    for (StateChange& change : session.changes)
        change.wallMs += shift;
    for (BatteryReading& reading : session.batteries)
        reading.wallMs += shift;
    for (AvatarReading& avatar : session.avatars)
        avatar.wallMs += shift;
    session.lastWallMs += shift;
    reader.undo.lastWallMs += shift;
    mendLine(reader.file, session.startLine,
             reader.startUnknownReason + "; the start taken from line " +
                 std::to_string(reader.lineNumber) + " less its \"t_ms\"");
    reader.startUnknown = false;
    reader.startUnknownReason.clear();
    reader.linesWithoutStart = {};
}

/// The last session is over (a start line follows, or the file ends). One whose start no line
/// could give has no moment to be drawn at: it is skipped with its start line, as a start line
/// that cannot be read at all is.
void closeSession(RecordReader& reader)
{
    if (reader.file.sessions.empty())
        return;
    if (!reader.startUnknown) {
        placeLastLine(reader);
        placeFarRunByTime(reader);
        reader.endFarFromTime = false;
        return;
    }
    RecordFile& file = reader.file;
    const std::size_t startLine = file.sessions.back().startLine;
    file.sessions.pop_back();
    reader.undo = LineUndo{};
    skipLine(file, startLine, reader.startUnknownReason + ", and no line of its session has one");
    for (const std::size_t line : reader.linesWithoutStart)
        skipLine(file, line, outsideReason(RecordPlace::AfterSkippedStart));
    std::stable_sort(file.skipped.begin(), file.skipped.end(),
                     [](const SkippedLine& a, const SkippedLine& b) { return a.line < b.line; });
    reader.startUnknown = false;
    reader.startUnknownReason.clear();
    reader.linesWithoutStart = {};
}

struct LineReading {
    RecordReader& reader;
    const RecordLine& line;
    bool timeRead = false;
    std::optional<RecordTime> parsedTime;

    void skip(std::string reason) { skipLine(reader.file, reader.lineNumber, std::move(reason)); }

    /// The field as text, or a skip.
    const std::string* text(Field field)
    {
        std::string problem;
        const std::string* value = textOr(field, problem);
        if (!value)
            skip(std::move(problem));
        return value;
    }

    /// The field as text, or what is wrong with it.
    const std::string* textOr(Field field, std::string& problem)
    {
        const FieldValue& value = line.field(field);
        if (value.kind == FieldValue::Kind::Missing) {
            problem = "no " + named(field);
            return nullptr;
        }
        if (value.kind != FieldValue::Kind::Text) {
            problem = named(field) + " is " + shown(value) + ", not text";
            return nullptr;
        }
        return &value.text;
    }

    /// The field as a whole number from `lowest` to `highest`, or a skip.
    std::optional<std::int64_t> number(Field field, std::int64_t lowest, std::int64_t highest)
    {
        std::string problem;
        const std::optional<std::int64_t> value = numberOr(field, lowest, highest, problem);
        if (!value)
            skip(std::move(problem));
        return value;
    }

    /// The field as a whole number from `lowest` to `highest`, or what is wrong with it.
    std::optional<std::int64_t> numberOr(Field field, std::int64_t lowest, std::int64_t highest,
                                         std::string& problem)
    {
        const FieldValue& value = line.field(field);
        if (value.kind == FieldValue::Kind::Missing) {
            problem = "no " + named(field);
            return std::nullopt;
        }
        bool inRange = false;
        std::int64_t number = 0;
        if (value.kind == FieldValue::Kind::Signed) {
            number = value.whole;
            inRange = true;
        } else if (value.kind == FieldValue::Kind::Unsigned) {
            number = static_cast<std::int64_t>(value.natural);
            inRange = value.natural <= static_cast<std::uint64_t>(highest);
        }
        inRange = inRange && number >= lowest && number <= highest;
        if (!inRange) {
            problem = named(field) + " is " + shown(value) + ", not a whole number " +
                      std::to_string(lowest) + " to " + std::to_string(highest);
            return std::nullopt;
        }
        return number;
    }

    /// The line's "time", read once however often it is asked for.
    const std::optional<RecordTime>& time()
    {
        if (!timeRead) {
            timeRead = true;
            const FieldValue& value = line.field(Field::Time);
            if (value.kind == FieldValue::Kind::Text)
                parsedTime = parseRecordTime(value.text);
        }
        return parsedTime;
    }

    /// The line's "time" on the local clock, or the start's plus `tMs` when it cannot be read.
    std::int64_t wallTime(const RecordSession& session, std::int64_t tMs)
    {
        const std::optional<RecordTime>& parsed = time();
        return parsed ? parsed->wallMs : session.start.wallMs + tMs;
    }

    /// Whether the line's t_ms agrees with its "time", both against the start line's; true
    /// when the time cannot be read, or the start's is not known yet.
    bool clockAgrees(const RecordSession& session, std::int64_t tMs)
    {
        const std::optional<RecordTime>& parsed = time();
        return !parsed || reader.startUnknown ||
               clocksAgree(tMs, parsed->utcMs() - session.start.utcMs());
    }

    /// t_ms of a line within the current session, which never goes back. A line before the
    /// last one can show that the last one was wrong instead: when that one's t_ms disagreed
    /// with its own time, this one's does not, and this one follows the lines before it.
    std::optional<std::int64_t> moment(const RecordSession& session)
    {
        const auto tMs = number(Field::TMs, 0, INT64_MAX / 2);
        if (!tMs)
            return std::nullopt;
        const LineUndo& undo = reader.undo;
        if (*tMs < session.lastMs && undo.line != 0 && !undo.clockAgrees &&
            *tMs >= undo.lastMs && clockAgrees(session, *tMs))
            retractLastLine(reader);
        if (*tMs < session.lastMs) {
            skip("\"t_ms\" " + std::to_string(*tMs) + " is before the line above's (" +
                 std::to_string(session.lastMs) + ")");
            return std::nullopt;
        }
        if (reader.startUnknown && time())
            settleStart(reader, *time(), *tMs);
        return tMs;
    }
};

/// Why a line that belongs to no session is left out.
const char* outsideReason(RecordPlace place)
{
    switch (place) {
    case RecordPlace::BeforeFirstStart:
        return "before the first start line";
    case RecordPlace::AfterEnd:
        return "after the session's end line";
    case RecordPlace::AfterSkippedStart:
        return "in a session whose start line was skipped";
    case RecordPlace::InSession:
        break;
    }
    return "";
}

/// Takes a line that was skipped as not JSON out of the skipped ones: it is a torn line.
void noteTornLine(RecordFile& file, std::size_t line)
{
    file.tornLines.push_back(line);
    // The torn line ends the session it came in: the last one when it is seen.
    if (!file.sessions.empty() && file.sessions.back().startLine < line)
        file.sessions.back().cutOff = true;
    --file.skippedCount;
    if (!file.skipped.empty() && file.skipped.back().line == line)
        file.skipped.pop_back();
}

/// A start line is read with what it holds: one bit flipped in it should not cost the whole
/// session. Only its time matters to the drawing, and a later line's time can stand in for it.
void readStart(RecordReader& reader, LineReading& reading)
{
    RecordSession session;
    session.file = reader.file.name;
    session.startLine = reader.lineNumber;
    RecordFile& file = reader.file;

    std::string problem;
    if (const std::string* version = reading.textOr(Field::Version, problem))
        session.version = *version;
    else
        mendLine(file, reader.lineNumber, problem + "; read without it");

    const std::string* time = reading.textOr(Field::Time, problem);
    const std::optional<RecordTime> start = time ? parseRecordTime(*time) : std::nullopt;
    if (time && !start)
        problem = "\"time\" is " + shown(reading.line.field(Field::Time)) +
                  ", not a local time like 2026-12-22T19:04:05.123+01:00";
    reader.startUnknown = !start;
    reader.startUnknownReason = start ? std::string() : problem;
    reader.linesWithoutStart = {};
    if (start)
        session.start = *start;
    session.lastWallMs = session.start.wallMs;

    if (const auto intervalMs = reading.numberOr(Field::IntervalMs, 0, INT64_MAX / 2, problem))
        session.intervalMs = *intervalMs;
    else {
        session.intervalMs = kUnknownInterval;
        mendLine(file, reader.lineNumber, problem + "; read without it");
    }

    file.sessions.push_back(std::move(session));
    reader.place = RecordPlace::InSession;
    reader.undo = LineUndo{};
    std::fill(std::begin(reader.deviceAt), std::end(reader.deviceAt), -1);
}

/// What to put back should the line about to be taken turn out far ahead of the lines after it.
LineUndo undoPoint(const RecordReader& reader, LineReading& reading, const RecordSession& session,
                   std::int64_t index, std::int64_t rowAtIndex, std::int64_t tMs)
{
    LineUndo undo;
    undo.line = reader.lineNumber;
    undo.lastMs = session.lastMs;
    undo.lastWallMs = session.lastWallMs;
    undo.changes = session.changes.size();
    undo.devices = session.devices.size();
    undo.batteries = session.batteries.size();
    undo.avatars = session.avatars.size();
    undo.index = static_cast<std::uint32_t>(index);
    undo.rowAtIndex = rowAtIndex;
    undo.clockAgrees = reading.clockAgrees(session, tMs);
    if (const auto byTime = placeByTime(reader, reading.time(), session, tMs)) {
        undo.farFromTime = true;
        undo.byTimeMs = *byTime;
    }
    return undo;
}

void readDevice(RecordReader& reader, LineReading& reading)
{
    RecordSession& session = reader.file.sessions.back();
    const auto tMs = reading.moment(session);
    if (!tMs || !reading.text(Field::Time))
        return;
    const auto index = reading.number(Field::Index, kLowestRecordedDeviceIndex, kHighestRecordedDeviceIndex);
    if (!index)
        return;
    const std::string* slot = reading.text(Field::Slot);
    const std::string* type = slot ? reading.text(Field::Type) : nullptr;
    const std::string* serial = type ? reading.text(Field::Serial) : nullptr;
    const std::string* stateText = serial ? reading.text(Field::State) : nullptr;
    if (!stateText)
        return;
    const std::optional<DeviceState> state = deviceStateFromName(*stateText);
    if (!state) {
        reading.skip(named(Field::State) + " is " + shown(reading.line.field(Field::State)) +
                     ", not \"" + deviceStateName(DeviceState::Tracking) + "\", \"" +
                     deviceStateName(DeviceState::Lost) + "\" or \"" +
                     deviceStateName(DeviceState::Off) + "\"");
        return;
    }

    std::int32_t result = kNoTrackingResult;
    const FieldValue& resultValue = reading.line.field(Field::Result);
    if (resultValue.kind == FieldValue::Kind::Text) {
        const std::optional<int> code = trackingResultFromName(resultValue.text);
        if (!code) {
            reading.skip(named(Field::Result) + " is " + shown(resultValue) +
                         ", not the name of a tracking result");
            return;
        }
        result = *code;
    } else if (resultValue.kind != FieldValue::Kind::Missing) {
        const auto code = reading.number(Field::Result, INT32_MIN + 1, INT32_MAX);
        if (!code)
            return;
        result = static_cast<std::int32_t>(*code);
    }

    const std::int64_t wallMs = reading.wallTime(session, *tMs);
    std::int64_t& row = reader.deviceAt[*index];
    LineUndo& undo = reader.undo;
    undo = undoPoint(reader, reading, session, *index, row, *tMs);
    if (row >= 0) {
        RecordDevice& device = session.devices[static_cast<std::size_t>(row)];
        if (device.type == *type && device.serial == *serial) {
            // The same device under another slot name: a controller's role changed.
            const std::string separated = "/" + device.slot + "/";
            if (separated.find("/" + *slot + "/") == std::string::npos) {
                undo.renamedRow = row;
                undo.slot = device.slot;
                device.slot += "/" + *slot;
            }
        } else {
            session.changes.push_back(
                {*tMs, wallMs, static_cast<std::uint32_t>(row), DeviceState::Unseen});
            row = -1;
        }
    }
    if (row < 0) {
        row = static_cast<std::int64_t>(session.devices.size());
        session.devices.push_back({static_cast<std::uint32_t>(*index), *slot, *type, *serial});
    }
    session.changes.push_back({*tMs, wallMs, static_cast<std::uint32_t>(row), *state, result});
    session.lastMs = *tMs;
    session.lastWallMs = wallMs;
}

void readBattery(RecordReader& reader, LineReading& reading)
{
    RecordSession& session = reader.file.sessions.back();
    const auto tMs = reading.moment(session);
    if (!tMs || !reading.text(Field::Time))
        return;
    const auto index =
        reading.number(Field::Index, kLowestRecordedDeviceIndex, kHighestRecordedDeviceIndex);
    if (!index)
        return;
    const FieldValue& level = reading.line.field(Field::Level);
    double value = -1;
    if (level.kind == FieldValue::Kind::Float)
        value = level.real;
    else if (level.kind == FieldValue::Kind::Signed)
        value = static_cast<double>(level.whole);
    else if (level.kind == FieldValue::Kind::Unsigned)
        value = static_cast<double>(level.natural);
    if (level.kind == FieldValue::Kind::Missing)
        return reading.skip("no " + named(Field::Level));
    if (!(value >= 0.0 && value <= 1.0))
        return reading.skip(named(Field::Level) + " is " + shown(level) + ", not a number 0 to 1");
    const FieldValue& charging = reading.line.field(Field::Charging);
    if (charging.kind == FieldValue::Kind::Missing)
        return reading.skip("no " + named(Field::Charging));
    if (charging.kind != FieldValue::Kind::Bool)
        return reading.skip(named(Field::Charging) + " is " + shown(charging) +
                            ", not true or false");
    const std::int64_t row = reader.deviceAt[*index];
    if (row < 0)
        return reading.skip("no device line for index " + std::to_string(*index) + " before it");

    reader.undo = undoPoint(reader, reading, session, *index, row, *tMs);

    const std::int64_t wallMs = reading.wallTime(session, *tMs);
    session.batteries.push_back({*tMs, wallMs, static_cast<std::uint32_t>(row),
                                 static_cast<float>(value), charging.flag});
    session.lastMs = *tMs;
    session.lastWallMs = wallMs;
}

/// The field as a list of texts (an empty one when it is missing), or a skip.
std::optional<std::vector<std::string>> textList(LineReading& reading, Field field)
{
    const FieldValue& value = reading.line.field(field);
    if (value.kind == FieldValue::Kind::Missing)
        return std::vector<std::string>{};
    if (value.kind != FieldValue::Kind::TextList) {
        reading.skip(named(field) + " is " + shown(value) + ", not a list of texts");
        return std::nullopt;
    }
    return value.texts;
}

void readAvatar(RecordReader& reader, LineReading& reading)
{
    RecordSession& session = reader.file.sessions.back();
    const auto tMs = reading.moment(session);
    if (!tMs || !reading.text(Field::Time))
        return;
    const std::string* id = reading.text(Field::Id);
    if (!id)
        return;
    const auto sends = reading.number(Field::Sends, 0, 1000);
    const auto takes = sends ? reading.number(Field::Takes, 0, *sends) : std::nullopt;
    if (!takes)
        return;
    AvatarReading avatar;
    avatar.tMs = *tMs;
    avatar.wallMs = reading.wallTime(session, *tMs);
    avatar.id = *id;
    avatar.takes = *takes;
    avatar.sends = *sends;
    const std::pair<Field, std::vector<std::string>*> lists[] = {
        {Field::WrongType, &avatar.wrongType},
        {Field::NeedsWord, &avatar.needsWord},
        {Field::Unknown, &avatar.unknown},
        {Field::StaleConfig, &avatar.staleConfig},
    };
    for (const auto& [field, list] : lists) {
        std::optional<std::vector<std::string>> names = textList(reading, field);
        if (!names)
            return;
        *list = std::move(*names);
    }
    reader.undo = undoPoint(reader, reading, session, 0, reader.deviceAt[0], *tMs);
    session.avatars.push_back(std::move(avatar));
    session.lastMs = *tMs;
    session.lastWallMs = session.avatars.back().wallMs;
}

void readEnd(RecordReader& reader, LineReading& reading)
{
    RecordSession& session = reader.file.sessions.back();
    const auto tMs = reading.moment(session);
    if (!tMs || !reading.text(Field::Time))
        return;
    const std::string* how = reading.text(Field::How);
    if (!how)
        return;
    int signal = 0;
    if (reading.line.field(Field::Signal).kind != FieldValue::Kind::Missing) {
        const auto number = reading.number(Field::Signal, 1, 255);
        if (!number)
            return;
        signal = static_cast<int>(*number);
    }
    session.endSignal = signal;
    reader.undo = LineUndo{};
    session.lastWallMs = reading.wallTime(session, *tMs);
    // The end line is the last: placed by its time when its t_ms is a day or more from it.
    const auto byTime = placeByTime(reader, reading.time(), session, *tMs);
    session.lastMs = byTime ? std::max(session.lastMs, *byTime) : *tMs;
    reader.endFarFromTime = byTime.has_value();
    reader.endByTimeMs = byTime.value_or(0);
    session.ended = true;
    session.endHow = *how;
    reader.place = RecordPlace::AfterEnd;
}

/// A line of --missing, kept for the report's notes; its t_ms orders it like any line.
void readMissingNote(RecordReader& reader, LineReading& reading, RecordEvent event)
{
    RecordSession& session = reader.file.sessions.back();
    const auto tMs = reading.moment(session);
    if (!tMs || !reading.text(Field::Time))
        return;
    MissingNote note;
    note.event = event;
    note.tMs = *tMs;
    if (event == RecordEvent::Missing) {
        const std::string* slot = reading.text(Field::Slot);
        const std::string* serial = slot ? reading.text(Field::Serial) : nullptr;
        const std::string* lastSeen = serial ? reading.text(Field::LastSeen) : nullptr;
        if (!lastSeen)
            return;
        note.slot = *slot;
        note.serial = *serial;
        note.lastSeen = *lastSeen;
    } else if (event == RecordEvent::BaseStations) {
        const auto seen = reading.number(Field::Seen, 0, 1000);
        const auto remembered = seen ? reading.number(Field::Remembered, 0, 1000) : std::nullopt;
        if (!remembered)
            return;
        const FieldValue& missing = reading.line.field(Field::MissingSerials);
        if (missing.kind != FieldValue::Kind::TextList)
            return reading.skip(named(Field::MissingSerials) + " is " + shown(missing) +
                                ", not a list of serials");
        note.seen = *seen;
        note.remembered = *remembered;
        note.missing = missing.texts;
    } else {
        const std::string* driver = reading.text(Field::Driver);
        const std::string* why = driver ? reading.text(Field::Why) : nullptr;
        if (!why)
            return;
        const auto cause = driverBlockCauseFromName(*why);
        if (!cause)
            return reading.skip(named(Field::Why) + " is " + shown(reading.line.field(Field::Why)) +
                                ", not safe_mode or switched_off");
        note.driver = *driver;
        note.why = *cause;
    }
    reader.undo = LineUndo{};
    session.missingNotes.push_back(std::move(note));
    session.lastMs = *tMs;
    session.lastWallMs = reading.wallTime(session, *tMs);
}

} // namespace

std::string deviceShortName(const RecordDevice& device)
{
    return shownText(device.slot) + " #" + std::to_string(device.index);
}

RecordReader startRecord(std::string name)
{
    RecordReader reader;
    reader.file.name = std::move(name);
    std::fill(std::begin(reader.deviceAt), std::end(reader.deviceAt), -1);
    return reader;
}

void readRecordLine(RecordReader& reader, std::string_view text)
{
    ++reader.lineNumber;
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    // A byte order mark, as some Windows editors put in front of a saved file.
    if (reader.lineNumber == 1 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (isBlank(text))
        return;
    ++reader.file.contentLines;

    RecordLine line;
    LineReading reading{reader, line, false, std::nullopt};
    if (!readRecordFields(text, line)) {
        // Torn by a crash: an object that the end of the line cuts short. Anything else is
        // no record line at all.
        const std::size_t first = text.find_first_not_of(" \t");
        const bool cutShort = first != std::string_view::npos && text[first] == '{' &&
                              line.errorAt > text.size();
        reader.cutShortLine = cutShort ? reader.lineNumber : 0;
        return reading.skip("not a record line (not JSON)");
    }
    const std::size_t cutShortBefore = std::exchange(reader.cutShortLine, 0);
    if (!line.isObject)
        return reading.skip("not a record line (not a JSON object)");
    const std::string* event = reading.text(Field::Event);
    if (!event)
        return;

    // A start line begins a new session whatever came before it, so one damaged session
    // does not take the next one with it.
    const std::optional<RecordEvent> kind = recordEventFromName(*event);
    if (kind == RecordEvent::Start) {
        // The torn line first: it belongs to the session before, should that one be dropped.
        if (cutShortBefore != 0)
            noteTornLine(reader.file, cutShortBefore);
        closeSession(reader);
        reader.place = RecordPlace::AfterSkippedStart;
        return readStart(reader, reading);
    }
    const bool missingNote = kind == RecordEvent::Missing || kind == RecordEvent::BaseStations ||
                             kind == RecordEvent::DriverBlocked;
    if (kind != RecordEvent::Device && kind != RecordEvent::Battery && kind != RecordEvent::End &&
        kind != RecordEvent::Avatar && !missingNote)
        return reading.skip("unknown event " + shown(line.field(Field::Event)));
    if (reader.place != RecordPlace::InSession)
        return reading.skip(outsideReason(reader.place));
    const std::size_t skippedBefore = reader.file.skippedCount;
    if (missingNote)
        readMissingNote(reader, reading, *kind);
    else if (kind == RecordEvent::Device)
        readDevice(reader, reading);
    else if (kind == RecordEvent::Battery)
        readBattery(reader, reading);
    else if (kind == RecordEvent::Avatar)
        readAvatar(reader, reading);
    else
        readEnd(reader, reading);
    if (reader.startUnknown && reader.file.skippedCount == skippedBefore)
        reader.linesWithoutStart.push_back(reader.lineNumber);
}

RecordFile finishRecord(RecordReader& reader)
{
    if (reader.cutShortLine != 0)
        noteTornLine(reader.file, std::exchange(reader.cutShortLine, 0));
    closeSession(reader);
    return std::move(reader.file);
}

RecordFile readRecordText(std::string name, std::string_view text)
{
    RecordReader reader = startRecord(std::move(name));
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        readRecordLine(reader, text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return finishRecord(reader);
}
