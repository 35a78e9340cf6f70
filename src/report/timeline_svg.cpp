/*
 * Draws a session as one SVG string, with a time axis on top and a row per listed device. A single
 * scale turns milliseconds since the session's start into x, and the row's place in the order
 * gives y. Stretches pass through mergeSpans first, so the number of bars is bounded by the plot's
 * pixels and not by the record's length. SVG paints in document order, which makes the order of
 * appending part of the result: lines for joint losses, the bars' ground, the time lines, then
 * each device's states and battery. Texts from the record are escaped as they are appended.
 */
#include "timeline_svg.h"

#include "clock_text.h"
#include "result_words.h"
#include "text_escape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

/// A coordinate with at most one decimal, which is finer than any screen shows.
std::string px(double value)
{
    char buffer[32];
    // Rounding to tenths first keeps the whole-number test and the printed text in agreement:
    // 12.04 becomes 120 tenths and prints as 12, while 12.06 becomes 121 and prints as 12.1.
    const double tenths = std::round(value * 10.0);
    if (std::fmod(tenths, 10.0) == 0.0)
        std::snprintf(buffer, sizeof buffer, "%.0f", tenths / 10.0);
    else
        std::snprintf(buffer, sizeof buffer, "%.1f", tenths / 10.0);
    return buffer;
}

// Maps session time to x. For a session of 780000 ms the plot's 780 pixels give 0.001 pixels per
// ms, so 60000 ms lands at 400 + 60 = 460.
struct Scale {
    double pixelsPerMs;

    double x(std::int64_t tMs) const
    {
        return kTimelinePlotX + static_cast<double>(tMs) * pixelsPerMs;
    }
};

// Row 0 starts at 28, just under the axis, and row 2 at 72. Passing the number of rows gives the
// plot's bottom edge.
int rowTop(std::size_t row)
{
    return kTimelineAxisHeight + static_cast<int>(row) * kTimelineRowPitch;
}

// Appends a rect for each merged stretch of one state, with its figures as data attributes and its
// wording as the tooltip. deviceRow is the device's position in the session and row its place in
// the drawing; swapping them would put the bars on another device's line. cssClass and stateWords
// go in unescaped, so callers pass literals.
void appendSpans(std::string& svg, const char* cssClass, const char* stateWords,
                 const std::vector<Span>& spans, const RecordSession& session,
                 std::uint32_t deviceRow, std::size_t row, const Scale& scale, bool keepNarrow)
{
    const RecordDevice& device = session.devices[deviceRow];
    const std::string name = escapeHtml(deviceShortName(device));
    const std::string index = std::to_string(device.index);
    const std::string rowNumber = std::to_string(deviceRow);
    const std::string y = std::to_string(rowTop(row) + kTimelineBarOffset);

    // The inverse of the scale is the time one pixel covers, so stretches with a narrower gap than
    // that arrive here already joined.
    for (const DrawnSpan& span : mergeSpans(spans, 1.0 / scale.pixelsPerMs)) {
        double width = static_cast<double>(span.endMs - span.startMs) * scale.pixelsPerMs;
        if (width < 1.0) {
            // A short loss must still show; a sliver of "not yet there" need not.
            if (!keepNarrow)
                continue;
            width = 1.0;
        }
        svg += "<rect class=\"";
        svg += cssClass;
        svg += "\" data-device=\"" + index + "\" data-row=\"" + rowNumber + "\" data-start-ms=\"" +
               std::to_string(span.startMs) + "\" data-end-ms=\"" + std::to_string(span.endMs) +
               "\" data-spans=\"" + std::to_string(span.spans) + "\" data-total-ms=\"" +
               std::to_string(span.totalMs) + "\" x=\"" + px(scale.x(span.startMs)) + "\" y=\"" +
               y + "\" width=\"" + px(width) + "\" height=\"" + std::to_string(kTimelineBarHeight) +
               "\"";
        const std::int64_t covered = span.endMs - span.startMs;
        // Ten losses of 100 ms spread over 4000 ms have a share of 0.25, which the floor lifts to
        // 0.35 so that the bar remains visible. A lone stretch stays opaque.
        if (span.spans > 1 && covered > 0 && span.totalMs < covered) {
            // Many short stretches in one: the paler, the less of it was in the state.
            const double share = static_cast<double>(span.totalMs) / static_cast<double>(covered);
            char opacity[16];
            std::snprintf(opacity, sizeof opacity, "%.2f", std::max(0.35, share));
            svg += " fill-opacity=\"";
            svg += opacity;
            svg += "\"";
        }
        svg += "><title>" + name + " " + stateWords + " ";
        // For a lone stretch the covered time is its own length. A joined one reports totalMs
        // instead, since the covered time includes the gaps.
        if (span.spans == 1) {
            svg += formatClock(span.startWallMs, true) + " to " +
                   formatClock(span.endWallMs, true) + " (" + formatDuration(covered) + ")";
        } else {
            svg += std::to_string(span.spans) + " times from " +
                   formatClock(span.startWallMs, false) + " to " +
                   formatClock(span.endWallMs, false) + ", " + formatDuration(span.totalMs) +
                   " in all";
        }
        const std::string words = trackingResultWords(span.result);
        if (!words.empty())
            svg += ", " + escapeHtml(words);
        svg += "</title></rect>\n";
    }
}

/// The device's battery level as a thin line across its bar, the bar's foot 0 and its top
/// 1, held from one battery line to the next and on to the session's end; a point per
/// pixel at most.
void appendBattery(std::string& svg, const DeviceHistory& history, const RecordDevice& device,
                   std::uint32_t deviceRow, std::size_t row, std::int64_t lengthMs,
                   const Scale& scale)
{
    if (history.battery.empty())
        return;
    // The line's range is inset by half a pixel at both ends: in a bar 16 high, level 1 lies 0.5
    // below the top and level 0 lies 0.5 above the foot.
    const double top = rowTop(row) + kTimelineBarOffset + 0.5;
    const double height = kTimelineBarHeight - 1.0;
    auto y = [&](float level) { return top + (1.0 - static_cast<double>(level)) * height; };
    std::vector<std::pair<double, double>> points;
    for (const BatteryPoint& point : history.battery) {
        const double x = scale.x(point.tMs);
        // Two points with the same x form a vertical step. After a step at x 500 from 0.80 to
        // 0.79, a level of 0.78 at x 500.4 only moves the step's end to 0.78. The first level is a
        // single point, so the second one adds a step however close it is.
        if (!points.empty() && x - points.back().first < 1.0 && points.size() >= 2 &&
            points[points.size() - 2].first == points.back().first) {
            // Within a pixel of the last step: that step goes to this level instead.
            points.back().second = y(point.level);
            continue;
        }
        // Repeating the old level at the new x makes the line run flat and then step; without it
        // the line would slope between readings.
        if (!points.empty())
            points.emplace_back(x, points.back().second);
        points.emplace_back(x, y(point.level));
    }
    // The early return for an empty history guarantees a last point to extend here.
    points.emplace_back(scale.x(lengthMs), points.back().second);
    svg += "<polyline class=\"battery\" data-device=\"" + std::to_string(device.index) +
           "\" data-row=\"" + std::to_string(deviceRow) + "\" points=\"";
    for (std::size_t i = 0; i < points.size(); ++i)
        svg += (i ? " " : "") + px(points[i].first) + "," + px(points[i].second);
    svg += "\"><title>" + escapeHtml(deviceShortName(device)) + " battery, lowest " +
           formatBattery(history.lowestBattery) + "</title></polyline>\n";
}

} // namespace

// Grows the last drawn stretch while the next one starts less than a pixel after its end. At 1000
// ms per pixel, 0 to 200 and 900 to 1000 become 0 to 1000 with totalMs 300 and spans 2. The gap is
// measured from the joined end, so a chain of close stretches becomes one bar however long it
// gets.
std::vector<DrawnSpan> mergeSpans(const std::vector<Span>& spans, double msPerPixel)
{
    std::vector<DrawnSpan> drawn;
    for (const Span& span : spans) {
        if (!drawn.empty() && static_cast<double>(span.startMs - drawn.back().endMs) < msPerPixel) {
            DrawnSpan& last = drawn.back();
            // A stretch that ends inside the joined one must not pull its end back.
            if (span.endMs >= last.endMs) {
                last.endMs = span.endMs;
                last.endWallMs = span.endWallMs;
            }
            last.totalMs += span.endMs - span.startMs;
            ++last.spans;
            // After the first difference the result stays kNoTrackingResult, since a later stretch
            // either has that value too or differs from it again.
            if (last.result != span.result)
                last.result = kNoTrackingResult;
        } else {
            drawn.push_back({span.startMs, span.endMs, span.endMs - span.startMs, 1,
                             span.startWallMs, span.endWallMs, span.result});
        }
    }
    return drawn;
}

// Takes the shortest step that divides the length into no more than maxTicks whole steps. With 9
// allowed, an hour is too long for 300000 ms (12 steps) and gets 600000 ms (6 steps).
TimeTicks chooseTicks(std::int64_t startWallMs, std::int64_t lengthMs, int maxTicks)
{
    static const std::int64_t kSteps[] = {
        1000,   2000,   5000,    10000,   15000,   30000,    60000,    120000,   300000,
        600000, 900000, 1800000, 3600000, 7200000, 10800000, 21600000, 43200000, 86400000,
    };
    TimeTicks ticks;
    ticks.stepMs = kSteps[std::size(kSteps) - 1];
    bool fits = false;
    for (const std::int64_t step : kSteps) {
        if (lengthMs / step <= maxTicks) {
            ticks.stepMs = step;
            fits = true;
            break;
        }
    }
    // Longer than the longest step allows: whole days, as many as keep the lines below twice
    // `maxTicks`, so the axis (and the page) stays the same size whatever the length.
    constexpr std::int64_t kDayMs = 86400000;
    // For 25 days and 9 ticks the division gives 2 after truncation, so the lines are two days
    // apart. The step must stay above zero, because the code below divides by it and the loop
    // advances by it.
    if (!fits && maxTicks > 0)
        ticks.stepMs = std::max<std::int64_t>(1, lengthMs / maxTicks / kDayMs) * kDayMs;
    const std::int64_t step = ticks.stepMs;
    // The first whole multiple of the step at or after the start, also before 1970.
    std::int64_t first = startWallMs / step * step;
    // Integer division truncates toward zero. With a step of 5000, a start of 12500 gives 10000
    // and moves on to 15000, while -12500 gives -10000, which already lies after the start.
    if (first < startWallMs)
        first += step;
    for (std::int64_t wall = first; wall <= startWallMs + lengthMs; wall += step)
        ticks.wallMs.push_back(wall);
    return ticks;
}

std::string timelineSvg(const RecordSession& session, const SessionSummary& summary,
                        const std::vector<std::uint32_t>& order, int number)
{
    // A length of zero would make the scale divide by zero. The data-length-ms attribute still
    // carries the real value.
    const std::int64_t lengthMs = std::max<std::int64_t>(summary.lengthMs, 1);
    const Scale scale{static_cast<double>(kTimelinePlotWidth) / static_cast<double>(lengthMs)};
    const int height = rowTop(order.size()) + 8;
    const int plotBottom = rowTop(order.size());
    const std::string id = std::to_string(number);

    std::string svg;
    svg += "<svg class=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           std::to_string(kTimelineWidth) + "\" height=\"" + std::to_string(height) +
           "\" viewBox=\"0 0 " + std::to_string(kTimelineWidth) + " " + std::to_string(height) +
           "\" data-plot-x=\"" + std::to_string(kTimelinePlotX) + "\" data-plot-width=\"" +
           std::to_string(kTimelinePlotWidth) + "\" data-length-ms=\"" +
           std::to_string(summary.lengthMs) + "\" role=\"img\">\n";
    // Labels are clipped 8 pixels before the plot so that long names do not run into the bars. Ids
    // are shared by a whole page, hence the number in this one.
    svg += "<defs><clipPath id=\"labels-" + id + "\"><rect x=\"0\" y=\"0\" width=\"" +
           std::to_string(kTimelinePlotX - 8) + "\" height=\"" + std::to_string(height) +
           "\"/></clipPath></defs>\n";

    // A line through every row where losses began together, at most one per two pixels; behind
    // the bars, so it shows between the rows and never hides the short marks it points at.
    double lastX = -10.0;
    for (const LostTogether& moment : summary.lostTogether) {
        const std::int64_t tMs = moment.starts.front().tMs;
        const double x = scale.x(tMs);
        // The distance is taken from the last line drawn, not the last moment seen, so a dense run
        // still gets a line every two pixels or so. The starting value lies left of the plot,
        // which lets the first moment through.
        if (x - lastX < 2.0)
            continue;
        lastX = x;
        std::string names;
        for (const auto& start : moment.starts)
            names += (names.empty() ? "" : ", ") + deviceShortName(session.devices[start.device]);
        svg += "<line class=\"together\" data-start-ms=\"" + std::to_string(tMs) + "\" x1=\"" +
               px(x) + "\" y1=\"" + std::to_string(kTimelineAxisHeight) + "\" x2=\"" + px(x) +
               "\" y2=\"" + std::to_string(plotBottom) + "\"><title>Lost together at " +
               formatClock(moment.starts.front().wallMs, true) + ": " + escapeHtml(names) +
               "</title></line>\n";
    }

    // Bars' ground, then the time lines over it, so the states are drawn on top of both.
    for (std::size_t row = 0; row < order.size(); ++row) {
        svg += "<rect class=\"tracked\" x=\"" + std::to_string(kTimelinePlotX) + "\" y=\"" +
               std::to_string(rowTop(row) + kTimelineBarOffset) + "\" width=\"" +
               std::to_string(kTimelinePlotWidth) + "\" height=\"" +
               std::to_string(kTimelineBarHeight) + "\"/>\n";
    }
    // 780 / 80 gives 9, which leaves a label roughly 80 pixels of room.
    const TimeTicks ticks =
        chooseTicks(session.start.wallMs, summary.lengthMs, kTimelinePlotWidth / 80);
    svg += "<g class=\"axis\" data-step-ms=\"" + std::to_string(ticks.stepMs) + "\">\n";
    for (const std::int64_t wall : ticks.wallMs) {
        const std::string x = px(scale.x(wall - session.start.wallMs));
        const std::string label =
            ticks.stepMs < 60000 ? formatClock(wall, false) : formatClockMinutes(wall);
        svg += "<line class=\"tick\" x1=\"" + x + "\" y1=\"" +
               std::to_string(kTimelineAxisHeight - 6) + "\" x2=\"" + x + "\" y2=\"" +
               std::to_string(plotBottom) + "\"/><text class=\"tick\" x=\"" + x +
               "\" y=\"16\" data-wall-ms=\"" + std::to_string(wall) + "\">" + label + "</text>\n";
    }
    svg += "</g>\n";

    for (std::size_t row = 0; row < order.size(); ++row) {
        const std::uint32_t deviceRow = order[row];
        const RecordDevice& device = session.devices[deviceRow];
        const DeviceHistory& history = summary.devices[deviceRow];
        // Shortening comes before escaping, so the limit counts the text's own characters and no
        // reference is cut in half.
        const std::string slot = escapeHtml(shownText(device.slot));
        const std::string type = escapeHtml(shownText(device.type));
        const std::string serial = escapeHtml(shownText(device.serial));
        svg += "<g class=\"device\" data-device=\"" + std::to_string(device.index) +
               "\" data-row=\"" + std::to_string(deviceRow) + "\" data-slot=\"" + slot +
               "\" data-type=\"" + type + "\" data-serial=\"" + serial + "\" data-y=\"" +
               std::to_string(rowTop(row) + kTimelineBarOffset) + "\">\n";
        svg += "<text class=\"label\" x=\"8\" y=\"" + std::to_string(rowTop(row) + 15) +
               "\" clip-path=\"url(#labels-" + id + ")\">";
        // A text cut short for showing is there in full (up to a title's size) as the tooltip.
        if (isCutForShowing(device.slot) || isCutForShowing(device.type) ||
            isCutForShowing(device.serial))
            svg += "<title>" + escapeHtml(titleText(device.slot)) + " #" +
                   std::to_string(device.index) + " " + escapeHtml(titleText(device.type)) + " " +
                   escapeHtml(titleText(device.serial)) + "</title>";
        svg += "<tspan class=\"slot\">" + slot + "</tspan> #" + std::to_string(device.index) +
               " " + type + " <tspan class=\"serial\">" + serial + "</tspan></text>\n";
        // Later states paint over earlier ones, so a loss widened to one pixel stays visible above
        // its neighbours, and the battery line lies over them all. Only the unseen stretches may
        // be dropped when narrow.
        appendSpans(svg, "unseen", "not in the record", history.unseen, session, deviceRow, row,
                    scale, false);
        appendSpans(svg, "degraded", "tracking, not well,", history.degraded, session, deviceRow,
                    row, scale, true);
        appendSpans(svg, "off", "off", history.off, session, deviceRow, row, scale, true);
        appendSpans(svg, "lost", "lost", history.lost, session, deviceRow, row, scale, true);
        appendBattery(svg, history, device, deviceRow, row, summary.lengthMs, scale);
        svg += "</g>\n";
    }

    svg += "</svg>\n";
    return svg;
}
