#pragma once

#include "classify.h"
#include "local_time.h"
#include "record/record_vocabulary.h"

#include <openvr.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The session record: JSON Lines, one object a line, each line written with one write and
// flushed, so a crash loses at most the line being written. Nothing is written, and nothing
// allocated, in a cycle where no device changed. Without --record every call here does nothing.

/// Opens the record: `path` is the file (created, or appended to), or an existing folder that
/// gets a new file named by the local time, trackwatch-YYYYMMDD-HHMMSS.jsonl (-2, -3, ... when
/// taken). On failure writes one line on standard error naming the path and the reason.
bool openSessionRecord(const std::string& path);

/// The file the record was opened as (a folder's new file by its name), or "" without one.
std::string sessionRecordPath();

/// Closes a record whose session never started (OpenVR could not be opened), removing the file
/// if this run created it.
void abandonSessionRecord();

/// Removes the record file this run created and the folders made for it (when empty), with
/// nothing but calls that are safe in a signal handler, while its session has not started: a
/// signal or a crash that ends the program during start-up leaves nothing behind. Nothing once
/// the start line is written, or without a record.
void takeBackUnstartedRecordAtOnce();

/// Writes the start line; the record's t_ms count from here.
void startSessionRecord(std::uint32_t intervalMs);

/// A device index as this cycle saw it, at the cycle's `moment`: Tracking or Lost for a
/// connected controller or tracker, Off for one that was and is no longer. The slot and texts
/// are the cycle's own (for Off, those it last saw), read for the line and never kept. Writes a
/// line when the state or the pose's tracking result differs from the last one recorded for the
/// index; an Off line only for a device recorded as on.
void recordDevice(vr::TrackedDeviceIndex_t index, DeviceState state, BodySlot slot,
                  std::string_view type, std::string_view serial, int trackingResult,
                  const CycleMoment& moment);

/// A battery read of a connected device: writes a battery line for the first read since the
/// device was seen connected (`firstRead`), then when the level moved by at least
/// kRecordedBatteryStep from the one last written or the charging state changed.
void recordBattery(vr::TrackedDeviceIndex_t index, float level, bool charging, bool firstRead,
                   const CycleMoment& moment);
constexpr float kRecordedBatteryStep = 0.01f;

/// --missing, at the moment the session counts: a body part (its slot's name) that no device
/// holds yet, named by the remembered device last seen there and its date (YYYY-MM-DD).
void recordMissing(std::string_view slot, std::string_view serial, std::string_view lastSeen,
                   const CycleMoment& moment);

/// --missing: of the `remembered` base stations, `seen` were seen; `missing` names the others.
void recordBaseStations(std::size_t seen, std::size_t remembered,
                        const std::vector<std::string>& missing, const CycleMoment& moment);

/// --missing, at the connection: a driver whose devices cannot connect, and why.
void recordDriverBlocked(std::string_view driver, DriverBlockCause why, const CycleMoment& moment);

/// What --avatar-check found of one avatar; the lists hold parameter names.
struct AvatarRecord {
    std::string id;
    std::size_t takes = 0;
    std::size_t sends = 0;
    std::vector<std::string> wrongType;
    std::vector<std::string> needsWord;
    std::vector<std::string> unknown;
    std::vector<std::string> staleConfig;
};

/// Writes an avatar line for an avatar just read. From the thread that writes the other lines.
void recordAvatar(const AvatarRecord& avatar);

/// Writes the end line; for an end by a signal, `signalNumber` names it (2 for Ctrl+C, 21 for
/// Ctrl+Break, 15, 1), 0 for the others.
void recordSessionEnd(EndCause cause, int signalNumber);

/// "20261222-190405" for the record file's name.
std::string formatFileStamp(std::int64_t millisecondsSinceEpoch);
