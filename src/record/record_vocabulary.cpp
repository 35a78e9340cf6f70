#include "record/record_vocabulary.h"

namespace {

constexpr std::array<const char*, static_cast<std::size_t>(RecordEvent::kCount)> kEventNames = {
    "start", "device", "battery", "end", "missing", "base_stations", "driver_blocked"};

constexpr std::array<const char*, kRecordFieldCount> kFieldNames = {
    "event",  "t_ms",     "time",    "index",       "slot", "type",  "serial", "state",
    "result", "level",    "charging", "version",    "interval_ms", "how", "signal",
    "last_seen", "seen", "remembered", "missing", "driver", "why"};

constexpr std::array<const char*, 4> kStateNames = {"tracking", "lost", "off", "unseen"};

constexpr std::array<const char*, 2> kDriverBlockCauseNames = {"safe_mode", "switched_off"};

constexpr std::array<const char*, 6> kEndCauseNames = {
    "interrupt", "hang-up", "console-closed", "runtime-quit", "closed", "session-end"};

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
    return kEndCauseNames.at(static_cast<std::size_t>(cause));
}

std::optional<EndCause> endCauseFromName(std::string_view name)
{
    return fromName<EndCause>(kEndCauseNames, kEndCauseNames.size(), name);
}

const char* driverBlockCauseName(DriverBlockCause cause)
{
    return kDriverBlockCauseNames.at(static_cast<std::size_t>(cause));
}

std::optional<DriverBlockCause> driverBlockCauseFromName(std::string_view name)
{
    return fromName<DriverBlockCause>(kDriverBlockCauseNames, kDriverBlockCauseNames.size(), name);
}
