#pragma once

// The words of the session record, JSON Lines that trackwatch writes and trackwatch-report
// reads: the events, the fields, the device states, the tracking results and the ends. Both
// sides take them from here, so a word changed here changes for both.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

/// What a line is about, its "event".
enum class RecordEvent : std::uint8_t {
    Start,
    Device,
    Battery,
    End,
    Avatar,
    Missing,       ///< --missing: a body part with no device yet
    BaseStations,  ///< --missing: remembered base stations not seen
    DriverBlocked, ///< --missing: a driver the runtime's settings do not load
    kCount
};

/// "start", "device", "battery", "end", "avatar", "missing", "base_stations", "driver_blocked".
const char* recordEventName(RecordEvent event);
std::optional<RecordEvent> recordEventFromName(std::string_view name);

/// The fields a record line may have; a reader ignores others.
enum class RecordField : std::uint8_t {
    Event,
    TMs,
    Time,
    Index,
    Slot,
    Type,
    Serial,
    State,
    Result,
    Level,
    Charging,
    Version,
    IntervalMs,
    How,
    Signal,
    Id,
    Takes,
    Sends,
    WrongType,
    NeedsWord,
    Unknown,
    StaleConfig,
    LastSeen,
    Seen,
    Remembered,
    MissingSerials,
    Driver,
    Why,
    kCount
};

constexpr std::size_t kRecordFieldCount = static_cast<std::size_t>(RecordField::kCount);

/// "event", "t_ms", "time", "index", "slot", "type", "serial", "state", "result", "level",
/// "charging", "version", "interval_ms", "how", "signal", and for an avatar read by
/// --avatar-check "id", "takes", "sends", "wrong_type", "needs_word", "unknown", "stale_config"
/// (the last four lists of parameter names), and for --missing's lines "last_seen", "seen",
/// "remembered", "missing", "driver", "why".
const char* recordFieldName(RecordField field);

/// A device's state from a moment on. `Unseen` is never written: it is what a device is before
/// its first line (and, in the report, after another device took its index).
enum class DeviceState : std::uint8_t { Tracking, Lost, Off, Unseen };

/// "tracking", "lost", "off" (and "unseen", which no record holds).
const char* deviceStateName(DeviceState state);
/// Only the three states a record holds.
std::optional<DeviceState> deviceStateFromName(std::string_view name);

/// The device indices a record names: 0 is the headset, which is never recorded.
constexpr std::uint32_t kLowestRecordedDeviceIndex = 1;
constexpr std::uint32_t kHighestRecordedDeviceIndex = 63;

/// A pose's tracking result (OpenVR's ETrackingResult) by its number, named without the
/// "TrackingResult_" prefix; a number not in the table is written as the number itself.
struct TrackingResultName {
    int code;
    const char* name;
};
constexpr int kTrackingResultUninitialized = 1;
constexpr int kTrackingResultCalibratingInProgress = 100;
constexpr int kTrackingResultCalibratingOutOfRange = 101;
constexpr int kTrackingResultRunningOk = 200;
constexpr int kTrackingResultRunningOutOfRange = 201;
constexpr int kTrackingResultFallbackRotationOnly = 300;
constexpr std::array<TrackingResultName, 6> kTrackingResultNames = {{
    {kTrackingResultUninitialized, "Uninitialized"},
    {kTrackingResultCalibratingInProgress, "Calibrating_InProgress"},
    {kTrackingResultCalibratingOutOfRange, "Calibrating_OutOfRange"},
    {kTrackingResultRunningOk, "Running_OK"},
    {kTrackingResultRunningOutOfRange, "Running_OutOfRange"},
    {kTrackingResultFallbackRotationOnly, "Fallback_RotationOnly"},
}};

/// The name of a tracking result, or nullptr for a number the table does not hold.
const char* trackingResultName(int code);
std::optional<int> trackingResultFromName(std::string_view name);

/// How a session ended, the end line's "how".
/// `SessionEnded` is the end of the user's session on Windows (log-off, shut-down), which a
/// windowless program hears of too; `ConsoleClosed` is its console window closing.
enum class EndCause : std::uint8_t { Interrupt, HangUp, ConsoleClosed, RuntimeQuit, Closed, SessionEnded };

/// The end line's "signal" when a signal (or a console event standing for one) ended it: its
/// number, the same on every platform.
constexpr int kRecordSignalHangUp = 1;
constexpr int kRecordSignalInterrupt = 2; ///< Ctrl+C
constexpr int kRecordSignalTerminate = 15;
constexpr int kRecordSignalBreak = 21; ///< Ctrl+Break

/// "interrupt", "hang-up", "console-closed", "runtime-quit", "closed", "session-end".
const char* endCauseName(EndCause cause);
std::optional<EndCause> endCauseFromName(std::string_view name);
/// The end in words, as the report says it: "ended by an interrupt", "ended when
/// its console closed", ...
const char* endCauseWords(EndCause cause);

/// Why a driver's devices cannot connect, a driver_blocked line's "why": the runtime blocked it
/// after a crash (safe mode), or its settings switch it off.
enum class DriverBlockCause : std::uint8_t { SafeMode, SwitchedOff };

/// "safe_mode", "switched_off".
const char* driverBlockCauseName(DriverBlockCause cause);
std::optional<DriverBlockCause> driverBlockCauseFromName(std::string_view name);
