#pragma once

#include <openvr.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The console's line about a device: "10:07:03.045 #4 [vive_tracker_waist|LHR-1] " and what
// is said of it, for the transitions and the battery watch alike.

/// "HH:MM:SS.mmm" plus its terminator.
using TimestampText = std::array<char, 13>;

/// Local time of day of a moment given in milliseconds since the Unix epoch; milliseconds are
/// truncated, not rounded.
TimestampText formatTimestamp(std::int64_t millisecondsSinceEpoch);

/// Longest line: timestamp, index, both 1024-byte property texts with every byte escaped (four
/// bytes each), the fixed pieces and at most 64 bytes of what is said.
constexpr std::size_t kMaxDeviceLineSize = 2 * 4 * 1024 + 128;

/// Writes a console line about a device into `line` and returns its length (with the end of
/// line): "10:07:03.045 #4 [vive_tracker_waist|LHR-1] " and then `what`, at most 64 bytes. In
/// the runtime's texts the bytes below 0x20 and 0x7f, which a terminal would act on, are written
/// as \xNN; every other byte as it is.
std::size_t formatDeviceLine(char* line, const TimestampText& timestamp,
                             vr::TrackedDeviceIndex_t deviceIndex, std::string_view controllerType,
                             std::string_view serialNumber, std::string_view what);
