#pragma once

#include "record_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// A stretch of a session in milliseconds since its start line, end excluded, and the local
/// clock's readings the record gives for its ends.
struct Span {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::int64_t startWallMs = 0;
    std::int64_t endWallMs = 0;
    /// The tracking result at its start (a loss's cause, a degraded stretch's kind), or
    /// kNoTrackingResult.
    std::int32_t result = kNoTrackingResult;
};

/// A battery level in a device's history; `level` 0 to 1.
struct BatteryPoint {
    std::int64_t tMs = 0;
    float level = 0;
};

/// A battery level not known, as at a switch-off before the device's first battery line.
constexpr float kUnknownBattery = -1.0f;

/// One device's session: its stretches in each state other than tracking, and the losses.
struct DeviceHistory {
    std::vector<Span> lost;
    std::vector<Span> off;
    std::vector<Span> unseen;
    /// Tracking, but with a result other than Running_OK (out of range, calibrating...).
    std::vector<Span> degraded;
    std::size_t losses = 0;
    std::int64_t lostMs = 0;
    std::int64_t longestLossMs = 0;
    double shareLost = 0; ///< lostMs over the session's length, 0 to 1
    /// Where it was when the session ended: `Unseen` after another device took its index.
    DeviceState endState = DeviceState::Unseen;
    /// Times it was switched off (went off from tracking or lost), its time off in all, and
    /// per switch-off the battery level of its last battery line before, or kUnknownBattery.
    std::size_t offs = 0;
    std::int64_t offMs = 0;
    std::vector<float> offLevels;
    std::vector<BatteryPoint> battery;        ///< its battery lines
    float lowestBattery = kUnknownBattery; ///< the lowest of them
};

/// Devices that started a loss within the window of the first of them.
struct LostTogether {
    struct Start {
        std::uint32_t device;
        std::int64_t tMs;
        std::int64_t wallMs;
    };
    std::vector<Start> starts; ///< each device once, at its first loss in the window
};

/// How close together losses have to start to count as one moment.
constexpr std::int64_t kLostTogetherWindowMs = 1000;

struct SessionSummary {
    /// The session's length: to its end line, or to its last line when it has none.
    std::int64_t lengthMs = 0;
    std::int64_t endWallMs = 0; ///< the local clock at the session's last line
    std::vector<DeviceHistory> devices; ///< parallel to RecordSession::devices
    std::vector<LostTogether> lostTogether;
};

/// Turns a session's changes into stretches and counts. A loss still open at the session's end
/// counts to that end; time off is not lost.
SessionSummary summarizeSession(const RecordSession& session);

/// The most devices a session's drawing and table show. A session has a few dozen; one whose
/// index kept changing serial (a driver's fault) has one per line, and a row for each of a
/// million would make a page of a gigabyte that no one can read.
constexpr std::size_t kMostShownDevices = 500;

/// A session as the report shows it.
struct SessionReport {
    const RecordSession* session = nullptr;
    SessionSummary summary;
    /// Devices in the order they are drawn and listed: by index, then by first appearance. Of
    /// more than kMostShownDevices, those lost longest (then the first seen).
    std::vector<std::uint32_t> deviceOrder;
    std::size_t devicesNotShown = 0; ///< the session's devices left out of deviceOrder
};

/// Every session of the files, newest first (by the start line's moment, in UTC).
std::vector<SessionReport> reportSessions(const std::vector<RecordFile>& files);
