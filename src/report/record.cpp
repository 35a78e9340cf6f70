/*
 * Reads a session record line by line into sessions, devices and state changes, and notes why
 * lines were skipped. startRecord makes the reader, readRecordLine takes the lines in file order
 * and finishRecord hands over the result; readRecordText does all three for a text in memory.
 * Between lines the reader keeps the line number, its place relative to a session and the device
 * row each index stands for. A start line opens a session, and device and end lines change the
 * newest one.
 */
#include "record.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace {

using Json = nlohmann::json;

// OpenVR's device indexes run from 0 to 63 and 0 is the headset, so readDevice accepts 1 to 63.
// deviceAt is indexed with that value and must have room for it.
constexpr std::uint32_t kHighestDeviceIndex = 63;

// True for an empty line too. Blank lines are numbered, but count neither as content nor as
// skipped.
bool isBlank(std::string_view line)
{
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f'; });
}

/// A value for a message, quoted and cut short, in the JSON library's own spelling.
std::string quoted(const Json& value)
{
    // The dump is plain ASCII, so the cut cannot split a UTF-8 character, and invalid UTF-8 is
    // replaced instead of throwing.
    std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
    if (text.size() > 40)
        text = text.substr(0, 37) + "...";
    return text;
}

// Each reader of a field records the skip itself when it fails, so a caller just returns. A second
// skip would count the line twice.
struct LineReading {
    RecordReader& reader;

    void skip(std::string reason)
    {
        RecordFile& file = reader.file;
        ++file.skippedCount;
        if (file.skipped.size() < kListedSkippedLines)
            file.skipped.push_back({reader.lineNumber, std::move(reason)});
    }

    /// The named field as text, or a skip.
    const std::string* text(const Json& line, const char* name)
    {
        const auto found = line.find(name);
        if (found == line.end()) {
            skip(std::string("no \"") + name + "\"");
            return nullptr;
        }
        if (!found->is_string()) {
            skip(std::string("\"") + name + "\" is " + quoted(*found) + ", not text");
            return nullptr;
        }
        return found->get_ptr<const std::string*>();
    }

    /// The named field as a whole number from `lowest` to `highest`, or a skip.
    std::optional<std::int64_t> number(const Json& line, const char* name, std::int64_t lowest,
                                       std::int64_t highest)
    {
        const auto found = line.find(name);
        if (found == line.end()) {
            skip(std::string("no \"") + name + "\"");
            return std::nullopt;
        }
        bool inRange = false;
        std::int64_t value = 0;
        // The library calls an unsigned number an integer as well, so this test comes first. The
        // range is checked before the cast, because 18446744073709551615 would become -1. A number
        // written as 3.0 matches neither branch and is refused.
        if (found->is_number_unsigned()) {
            const auto unsignedValue = found->get<std::uint64_t>();
            inRange = unsignedValue <= static_cast<std::uint64_t>(highest);
            value = static_cast<std::int64_t>(unsignedValue);
        } else if (found->is_number_integer()) {
            value = found->get<std::int64_t>();
            inRange = true;
        }
        if (!inRange || value < lowest || value > highest) {
            skip(std::string("\"") + name + "\" is " + quoted(*found) + ", not a whole number " +
                 std::to_string(lowest) + " to " + std::to_string(highest));
            return std::nullopt;
        }
        return value;
    }

    /// t_ms of a line within the current session, which never goes back.
    std::optional<std::int64_t> moment(const Json& line, const RecordSession& session)
    {
        const auto tMs = number(line, "t_ms", 0, INT64_MAX / 2);
        if (!tMs)
            return std::nullopt;
        // Equal times pass. The callers raise lastMs only once a line is accepted, so a skipped
        // line does not affect the next one.
        if (*tMs < session.lastMs) {
            skip("\"t_ms\" " + std::to_string(*tMs) + " is before the line above's (" +
                 std::to_string(session.lastMs) + ")");
            return std::nullopt;
        }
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
    --file.skippedCount;
    // When the list was already full, the torn line was counted but not listed, and the last entry
    // belongs to another line.
    if (!file.skipped.empty() && file.skipped.back().line == line)
        file.skipped.pop_back();
}

void readStart(RecordReader& reader, LineReading& reading, const Json& line)
{
    const std::string* version = reading.text(line, "version");
    if (!version)
        return;
    const std::string* time = reading.text(line, "time");
    if (!time)
        return;
    const std::optional<RecordTime> start = parseRecordTime(*time);
    if (!start) {
        reading.skip("\"time\" is " + quoted(Json(*time)) +
                     ", not a local time like 2026-12-22T19:04:05.123+01:00");
        return;
    }
    const auto intervalMs = reading.number(line, "interval_ms", 0, INT64_MAX / 2);
    if (!intervalMs)
        return;

    // The session is made only after all fields were read, so a faulty start line adds none.
    RecordSession session;
    session.file = reader.file.name;
    session.startLine = reader.lineNumber;
    session.version = *version;
    session.start = *start;
    session.intervalMs = *intervalMs;
    reader.file.sessions.push_back(std::move(session));
    reader.place = RecordPlace::InSession;
    // The new session has no devices yet, so a row left from the session before would point past
    // the end of its list.
    std::fill(std::begin(reader.deviceAt), std::end(reader.deviceAt), -1);
}

void readDevice(RecordReader& reader, LineReading& reading, const Json& line)
{
    RecordSession& session = reader.file.sessions.back();
    const auto tMs = reading.moment(line, session);
    if (!tMs || !reading.text(line, "time"))
        return;
    const auto index = reading.number(line, "index", 1, kHighestDeviceIndex);
    if (!index)
        return;
    // Each text is read only if the one before it was found, so a line lacking several is skipped
    // once.
    const std::string* slot = reading.text(line, "slot");
    const std::string* type = slot ? reading.text(line, "type") : nullptr;
    const std::string* serial = type ? reading.text(line, "serial") : nullptr;
    const std::string* stateText = serial ? reading.text(line, "state") : nullptr;
    if (!stateText)
        return;
    DeviceState state;
    if (*stateText == "tracking") {
        state = DeviceState::Tracking;
    } else if (*stateText == "lost") {
        state = DeviceState::Lost;
    } else if (*stateText == "off") {
        state = DeviceState::Off;
    } else {
        reading.skip("\"state\" is " + quoted(Json(*stateText)) +
                     ", not \"tracking\", \"lost\" or \"off\"");
        return;
    }

    std::int64_t& row = reader.deviceAt[*index];
    if (row >= 0) {
        RecordDevice& device = session.devices[static_cast<std::size_t>(row)];
        if (device.type == *type && device.serial == *serial) {
            // The same device under another slot name: a controller's role changed.
            const std::string separated = "/" + device.slot + "/";
            // The slashes make only whole names match: "right" is found in "left/right" but not in
            // "upright".
            if (separated.find("/" + *slot + "/") == std::string::npos)
                device.slot += "/" + *slot;
        } else {
            // Unseen closes the old device's row at the moment another takes its index, and -1
            // makes the code below add a new row. If the old device comes back, it gets a further
            // row, as earlier ones are not searched.
            session.changes.push_back({*tMs, static_cast<std::uint32_t>(row),
                                       DeviceState::Unseen});
            row = -1;
        }
    }
    if (row < 0) {
        row = static_cast<std::int64_t>(session.devices.size());
        session.devices.push_back({static_cast<std::uint32_t>(*index), *slot, *type, *serial});
    }
    session.changes.push_back({*tMs, static_cast<std::uint32_t>(row), state});
    session.lastMs = *tMs;
}

void readEnd(RecordReader& reader, LineReading& reading, const Json& line)
{
    RecordSession& session = reader.file.sessions.back();
    const auto tMs = reading.moment(line, session);
    if (!tMs || !reading.text(line, "time"))
        return;
    const std::string* how = reading.text(line, "how");
    if (!how)
        return;
    // An end line skipped above leaves the session open, so device lines after it still count.
    session.lastMs = *tMs;
    session.ended = true;
    session.endHow = *how;
    reader.place = RecordPlace::AfterEnd;
}

} // namespace

RecordReader startRecord(std::string name)
{
    RecordReader reader;
    reader.file.name = std::move(name);
    std::fill(std::begin(reader.deviceAt), std::end(reader.deviceAt), -1);
    return reader;
}

void readRecordLine(RecordReader& reader, std::string_view line)
{
    ++reader.lineNumber;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // A byte order mark, as some Windows editors put in front of a saved file.
    if (reader.lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF")
        line.remove_prefix(3);
    if (isBlank(line))
        return;
    ++reader.file.contentLines;

    LineReading reading{reader};
    const Json value = Json::parse(line.data(), line.data() + line.size(), nullptr, false);
    if (value.is_discarded()) {
        reader.notJsonLine = reader.lineNumber;
        return reading.skip("not JSON");
    }
    const std::size_t notJsonBefore = std::exchange(reader.notJsonLine, 0);
    if (!value.is_object())
        return reading.skip("not a JSON object");
    const std::string* event = reading.text(value, "event");
    if (!event)
        return;

    // A start line begins a new session whatever came before it, so one damaged session
    // does not take the next one with it.
    if (*event == "start") {
        if (notJsonBefore != 0)
            noteTornLine(reader.file, notJsonBefore);
        // readStart changes this to InSession only on success; otherwise the lines that follow
        // would be added to the session before.
        reader.place = RecordPlace::AfterSkippedStart;
        return readStart(reader, reading, value);
    }
    if (*event != "device" && *event != "end")
        return reading.skip("unknown event " + quoted(Json(*event)));
    if (reader.place != RecordPlace::InSession)
        return reading.skip(outsideReason(reader.place));
    if (*event == "device")
        readDevice(reader, reading, value);
    else
        readEnd(reader, reading, value);
}

RecordFile finishRecord(RecordReader& reader)
{
    if (reader.notJsonLine != 0)
        noteTornLine(reader.file, std::exchange(reader.notJsonLine, 0));
    // The file is moved out, so the reader must not be used for further lines.
    return std::move(reader.file);
}

RecordFile readRecordText(std::string name, std::string_view text)
{
    RecordReader reader = startRecord(std::move(name));
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        readRecordLine(reader, text.substr(0, end));
        // Without a last line feed `end` is npos, and npos + 1 would wrap to 0 and never shorten
        // the text. "a\nb" and "a\nb\n" both give two lines.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return finishRecord(reader);
}
