/*
 * Folds the state changes and battery readings of a session into a history per device, and puts
 * the sessions of all files in the order they are shown. summarizeSession keeps one open stretch
 * per device; a change that begins a new stretch has closeStretch file the old one, and a last
 * pass closes those still open. findLostTogether goes over the same changes again to group losses.
 * Changes and readings are taken to be in time order, with device numbers that index
 * session.devices. Reports point into the given files, which must stay in place while they are
 * used.
 */
#include "session_summary.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

// The stretch a device is in now, not yet in its history: its state, its start on both clocks and
// the result it began with.
struct OpenState {
    DeviceState state = DeviceState::Unseen;
    std::int64_t sinceMs = 0;
    std::int64_t sinceWallMs = 0;
    std::int32_t result = kNoTrackingResult;
    bool degraded = false; ///< tracking with a result other than Running_OK

    // Compares the degraded flag, not the result itself: tracking that passes from one degraded
    // result to another stays one stretch and keeps its first result.
    bool sameStretch(const StateChange& change) const
    {
        return state == change.state && degraded == isDegraded(change);
    }

    static bool isDegraded(const StateChange& change)
    {
        // An unknown result does not count as degraded.
        return change.state == DeviceState::Tracking && change.result != kNoTrackingResult &&
               change.result != kTrackingResultRunningOk;
    }
};

void closeStretch(DeviceHistory& history, const OpenState& open, std::int64_t endMs,
                  std::int64_t endWallMs)
{
    const Span span{open.sinceMs, endMs, open.sinceWallMs, endWallMs, open.result};
    switch (open.state) {
    case DeviceState::Lost:
        history.lost.push_back(span);
        history.lostMs += endMs - open.sinceMs;
        history.longestLossMs = std::max(history.longestLossMs, endMs - open.sinceMs);
        break;
    case DeviceState::Off:
        history.off.push_back(span);
        history.offMs += endMs - open.sinceMs;
        break;
    case DeviceState::Unseen:
        // Every device starts Unseen at 0, so one whose first change is also at 0 would otherwise
        // get an empty span.
        if (endMs > open.sinceMs)
            history.unseen.push_back(span);
        break;
    case DeviceState::Tracking:
        // Tracking that is not degraded leaves no span.
        if (open.degraded)
            history.degraded.push_back(span);
        break;
    }
}

std::vector<LostTogether> findLostTogether(const RecordSession& session)
{
    std::vector<LostTogether::Start> starts;
    std::vector<DeviceState> states(session.devices.size(), DeviceState::Unseen);
    for (const StateChange& change : session.changes) {
        // Only entering Lost is a start; a further Lost change, say with another result, is not.
        if (change.state == DeviceState::Lost && states[change.device] != DeviceState::Lost)
            starts.push_back({change.device, change.tMs, change.wallMs});
        states[change.device] = change.state;
    }

    std::vector<LostTogether> moments;
    // Per device, the first start of the moment it was last taken into: a window may hold
    // thousands of starts (an index whose serial changes every line), so none is searched for.
    std::vector<std::size_t> inMomentFrom(session.devices.size(), SIZE_MAX);
    // Windows do not overlap, and each is measured from its first start, limit included. If the
    // limit is 1000, starts of three devices at 0, 900 and 1100 ms give one moment of two, and
    // 1100 opens the next window.
    for (std::size_t first = 0; first < starts.size();) {
        LostTogether moment;
        std::size_t next = first;
        for (;
             next < starts.size() && starts[next].tMs - starts[first].tMs <= kLostTogetherWindowMs;
             ++next) {
            const std::uint32_t device = starts[next].device;
            // first differs for each window, so it serves as a stamp that needs no clearing. A
            // device lost twice in a window is taken once, at its earlier start.
            if (inMomentFrom[device] != first) {
                inMomentFrom[device] = first;
                moment.starts.push_back(starts[next]);
            }
        }
        if (moment.starts.size() >= 2)
            moments.push_back(std::move(moment));
        // The window holds at least its own first start, so next has moved on and the loop ends.
        first = next;
    }
    return moments;
}

} // namespace

SessionSummary summarizeSession(const RecordSession& session)
{
    SessionSummary summary;
    summary.lengthMs = session.lastMs;
    summary.endWallMs = session.lastWallMs;
    summary.devices.resize(session.devices.size());

    std::vector<OpenState> open(session.devices.size(),
                                OpenState{DeviceState::Unseen, 0, session.start.wallMs});
    // Batteries go first, because the changes below look up levels in history.battery.
    for (const BatteryReading& reading : session.batteries) {
        DeviceHistory& history = summary.devices[reading.device];
        history.battery.push_back({reading.tMs, reading.level});
        if (history.lowestBattery < 0 || reading.level < history.lowestBattery)
            history.lowestBattery = reading.level;
    }
    // Per device, its battery lines up to the change at hand.
    std::vector<std::size_t> batterySeen(session.devices.size(), 0);
    for (const StateChange& change : session.changes) {
        OpenState& current = open[change.device];
        // Leaves the open stretch as it is, with its original start, so a repeated state adds no
        // span and no loss.
        if (current.sameStretch(change))
            continue;
        DeviceHistory& history = summary.devices[change.device];
        // Must come before current is overwritten, which still holds the start of the old stretch.
        closeStretch(history, current, change.tMs, change.wallMs);
        if (change.state == DeviceState::Lost)
            ++history.losses;
        // A device that goes from Unseen to Off was not seen to switch off, so it is not counted.
        if (change.state == DeviceState::Off &&
            (current.state == DeviceState::Tracking || current.state == DeviceState::Lost)) {
            ++history.offs;
            std::size_t& seen = batterySeen[change.device];
            // The position only moves forward, so each reading is passed once. With readings at
            // 1000 and 5000 ms and Off at 4000, it stops at 1 and the level from 1000 is taken.
            while (seen < history.battery.size() && history.battery[seen].tMs <= change.tMs)
                ++seen;
            history.offLevels.push_back(seen > 0 ? history.battery[seen - 1].level
                                                 : kUnknownBattery);
        }
        current = {change.state, change.tMs, change.wallMs, change.result,
                   OpenState::isDegraded(change)};
    }
    for (std::size_t device = 0; device < open.size(); ++device) {
        DeviceHistory& history = summary.devices[device];
        // Whatever is still open runs to the end of the session, and must be added before lostMs
        // is divided below.
        closeStretch(history, open[device], summary.lengthMs, summary.endWallMs);
        history.endState = open[device].state;
        if (summary.lengthMs > 0)
            history.shareLost =
                static_cast<double>(history.lostMs) / static_cast<double>(summary.lengthMs);
    }
    summary.lostTogether = findLostTogether(session);
    return summary;
}

std::vector<SessionReport> reportSessions(const std::vector<RecordFile>& files)
{
    std::vector<SessionReport> reports;
    for (const RecordFile& file : files) {
        for (const RecordSession& session : file.sessions) {
            SessionReport report;
            report.session = &session;
            report.summary = summarizeSession(session);
            report.deviceOrder.resize(session.devices.size());
            std::iota(report.deviceOrder.begin(), report.deviceOrder.end(), 0u);
            if (report.deviceOrder.size() > kMostShownDevices) {
                const auto& devices = report.summary.devices;
                // Picks the devices lost longest; among equal times the stable sort keeps the
                // lower device numbers.
                std::stable_sort(report.deviceOrder.begin(), report.deviceOrder.end(),
                                 [&](std::uint32_t a, std::uint32_t b) {
                                     return devices[a].lostMs > devices[b].lostMs;
                                 });
                report.devicesNotShown = report.deviceOrder.size() - kMostShownDevices;
                report.deviceOrder.resize(kMostShownDevices);
                // Back to device number order, so that entries sharing an index are not left in
                // order of loss by the stable sort below.
                std::sort(report.deviceOrder.begin(), report.deviceOrder.end());
            }
            std::stable_sort(report.deviceOrder.begin(), report.deviceOrder.end(),
                             [&](std::uint32_t a, std::uint32_t b) {
                                 return session.devices[a].index < session.devices[b].index;
                             });
            reports.push_back(std::move(report));
        }
    }
    // Of two sessions that began at the same moment, the one read later comes first.
    std::reverse(reports.begin(), reports.end());
    std::stable_sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) {
        // Newest first, compared in UTC so that records with different offsets fall in their true
        // order.
        return a.session->start.utcMs() > b.session->start.utcMs();
    });
    return reports;
}
