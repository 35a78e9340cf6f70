/*
 * Builds a device's console line by appending pieces to the caller's buffer, formatTimestamp
 * giving the first twelve characters. No append checks the space left: the cut on each text is
 * what bounds the line. It gets no terminator, so the returned length is needed.
 */
#include "monitor/cycle/device_line.h"

#include "local_time.h"
#include "printable_text.h"
#include "property_text.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

char* append(char* out, std::string_view piece)
{
    std::memcpy(out, piece.data(), piece.size());
    return out + piece.size();
}

} // namespace

TimestampText formatTimestamp(std::int64_t millisecondsSinceEpoch)
{
    const LocalMoment moment = localMoment(millisecondsSinceEpoch);
    TimestampText text{};
    std::strftime(text.data(), text.size(), "%H:%M:%S", &moment.local);
    // The time fills characters 0 to 7, so ".045" starts at 8 and its terminator takes the last of
    // the 13.
    std::snprintf(text.data() + 8, text.size() - 8, ".%03d", moment.milliseconds);
    return text;
}

std::size_t formatDeviceLine(char* line, const TimestampText& timestamp,
                             vr::TrackedDeviceIndex_t deviceIndex, std::string_view controllerType,
                             std::string_view serialNumber, std::string_view what)
{
    char index[16];
    const int indexLength = std::snprintf(index, sizeof index, "%u", deviceIndex);

    char* out = line;
    out = append(out, std::string_view(timestamp.data(), 12));
    out = append(out, " #");
    out = append(out, std::string_view(index, static_cast<std::size_t>(indexLength)));
    out = append(out, " [");
    out = appendPrintable(out, controllerType.substr(0, kPropertyBufferSize));
    out = append(out, "|");
    out = appendPrintable(out, serialNumber.substr(0, kPropertyBufferSize));
    out = append(out, "] ");
    // Beside the two texts the line takes at most 12 + 2 + 10 + 2 + 1 + 2 + 64 + 1 = 94 bytes,
    // within the 128 that kMaxDeviceLineSize adds.
    out = append(out, what.substr(0, 64));
    out = append(out, "\n");
    return static_cast<std::size_t>(out - line);
}
