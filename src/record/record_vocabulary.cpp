/*
 * Translates between the record's enums or result codes and their words, from constant tables. For
 * most enums the value is the position in the table, so a table's order must follow its enum's.
 * Going from word to value is an exact, case-sensitive linear search that gives nullopt for an
 * unknown word. The names returned are string literals, so callers may keep the pointers.
 */
#include "record/record_vocabulary.h"

namespace {

// In RecordEvent's order. The size comes from `kCount`, so a surplus word does not compile, but an
// event added without its word still does and leaves a null pointer at the end.
constexpr std::array<const char*, static_cast<std::size_t>(RecordEvent::kCount)> kEventNames = {
    "start", "device", "battery", "end", "avatar", "missing", "base_stations", "driver_blocked"};

// In RecordField's order, with the same rule for a field added without its word.
constexpr std::array<const char*, kRecordFieldCount> kFieldNames = {
    "event",  "t_ms",     "time",    "index",       "slot", "type",  "serial", "state",
    "result", "level",    "charging", "version",    "interval_ms", "how", "signal",
    "id",     "takes",    "sends",   "wrong_type",  "needs_word", "unknown", "stale_config",
    "last_seen", "seen", "remembered", "missing", "driver", "why"};

constexpr std::array<const char*, 4> kStateNames = {"tracking", "lost", "off", "unseen"};

constexpr std::array<const char*, 2> kDriverBlockCauseNames = {"safe_mode", "switched_off"};

/// Each end's record name and its words, in EndCause's order.
struct EndCauseRow {
    EndCause cause;
    const char* name;
    const char* words;
};
constexpr EndCauseRow kEndCauses[] = {
    {EndCause::Interrupt, "interrupt", "ended by an interrupt"},
    {EndCause::HangUp, "hang-up", "ended by a hang-up"},
    {EndCause::ConsoleClosed, "console-closed", "ended when its console closed"},
    {EndCause::RuntimeQuit, "runtime-quit", "ended when the OpenVR runtime quit"},
    {EndCause::Closed, "closed", "ended when it was asked to close"},
    {EndCause::SessionEnded, "session-end", "ended when Windows logged off or shut down"},
};

// Checks at compile time that each row stands at its cause's number, since endCauseName and
// endCauseWords index the table without a search or a range check.
constexpr bool endCausesInOrder()
{
    for (std::size_t i = 0; i < std::size(kEndCauses); ++i)
        if (static_cast<std::size_t>(kEndCauses[i].cause) != i)
            return false;
    return true;
}
static_assert(endCausesInOrder(), "a cause's row is found by its number");

// Gives the position of the match as the enum's value. `count` may be less than the table's size,
// to keep its last words from being recognised.
template <typename Enum, std::size_t N>
std::optional<Enum> fromName(const std::array<const char*, N>& names, std::size_t count,
                             std::string_view name)
{
    for (std::size_t i = 0; i < count; ++i)
        if (name == names[i])
            return static_cast<Enum>(i);
    return std::nullopt;
}

} // namespace

const char* recordEventName(RecordEvent event)
{
    // `at` throws std::out_of_range for a value with no word, such as `kCount`.
    return kEventNames.at(static_cast<std::size_t>(event));
}

std::optional<RecordEvent> recordEventFromName(std::string_view name)
{
    return fromName<RecordEvent>(kEventNames, kEventNames.size(), name);
}

const char* recordFieldName(RecordField field)
{
    return kFieldNames.at(static_cast<std::size_t>(field));
}

const char* deviceStateName(DeviceState state)
{
    return kStateNames.at(static_cast<std::size_t>(state));
}

std::optional<DeviceState> deviceStateFromName(std::string_view name)
{
    // "unseen" is the reader's own word, never the record's.
    return fromName<DeviceState>(kStateNames, 3, name);
}

const char* trackingResultName(int code)
{
    // Searched, not indexed: the codes are sparse (1, 100, 101, 200, ...).
    for (const TrackingResultName& result : kTrackingResultNames)
        if (result.code == code)
            return result.name;
    return nullptr;
}

std::optional<int> trackingResultFromName(std::string_view name)
{
    for (const TrackingResultName& result : kTrackingResultNames)
        if (name == result.name)
            return result.code;
    return std::nullopt;
}

const char* endCauseName(EndCause cause)
{
    return kEndCauses[static_cast<std::size_t>(cause)].name;
}

std::optional<EndCause> endCauseFromName(std::string_view name)
{
    for (const EndCauseRow& row : kEndCauses)
        if (name == row.name)
            return row.cause;
    return std::nullopt;
}

const char* endCauseWords(EndCause cause)
{
    return kEndCauses[static_cast<std::size_t>(cause)].words;
}

const char* driverBlockCauseName(DriverBlockCause cause)
{
    return kDriverBlockCauseNames.at(static_cast<std::size_t>(cause));
}

std::optional<DriverBlockCause> driverBlockCauseFromName(std::string_view name)
{
    return fromName<DriverBlockCause>(kDriverBlockCauseNames, kDriverBlockCauseNames.size(), name);
}
