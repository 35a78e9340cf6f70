#pragma once

#include "record_reader.h"
#include "session_summary.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// The picture's geometry in CSS pixels. The bars take a fixed width, so the drawing's size
/// depends on it and on the number of devices, never on the record's length.
constexpr int kTimelineWidth = 1200;
constexpr int kTimelinePlotX = 400;
constexpr int kTimelinePlotWidth = 780;
constexpr int kTimelineAxisHeight = 28;
constexpr int kTimelineRowPitch = 22;
constexpr int kTimelineBarOffset = 3;
constexpr int kTimelineBarHeight = 16;

/// A stretch as drawn: stretches with less than a pixel between them become one.
struct DrawnSpan {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::int64_t totalMs = 0; ///< time in the state within it
    std::size_t spans = 0;    ///< stretches of the record in it
    std::int64_t startWallMs = 0; ///< the local clock at its first stretch's start
    std::int64_t endWallMs = 0;   ///< and at its last one's end
    /// The stretches' tracking result when they all had the same, or kNoTrackingResult.
    std::int32_t result = kNoTrackingResult;
};

/// Joins stretches (in time order) whose gap is narrower than one pixel of `msPerPixel`.
std::vector<DrawnSpan> mergeSpans(const std::vector<Span>& spans, double msPerPixel);

/// Lines of the time axis: a step from 1 s to 24 h (whole days beyond) that gives at most
/// `maxTicks` of them, and the moments (wall clock, whole multiples of the step) within the
/// session.
struct TimeTicks {
    std::int64_t stepMs = 0;
    std::vector<std::int64_t> wallMs;
};
TimeTicks chooseTicks(std::int64_t startWallMs, std::int64_t lengthMs, int maxTicks);

/// The session's timeline as an inline SVG element. `number` makes its ids unique in a page.
std::string timelineSvg(const RecordSession& session, const SessionSummary& summary,
                        const std::vector<std::uint32_t>& deviceOrder, int number);
