#pragma once

#include <openvr.h>

#include <array>
#include <cstddef>
#include <string_view>

/// Size of the buffer every string property is read into.
constexpr std::uint32_t kPropertyBufferSize = 1024;

/// A string property of a device, held in its own fixed buffer so that reading it every cycle
/// allocates nothing.
struct PropertyText {
    std::array<char, kPropertyBufferSize> buffer{};
    std::size_t length = 0;

    std::string_view view() const { return {buffer.data(), length}; }
};

/// Keeps `text` in `kept`, a fixed buffer like the one it was read into, so that holding the
/// last texts seen allocates nothing; the copy is skipped while the text stays the same.
void keepPropertyText(PropertyText& kept, std::string_view text);

/// The text up to the first NUL of a buffer, or all of it when the buffer holds none.
std::size_t terminatedLength(const char* buffer, std::size_t size);

/// Reads a string property into `text`. The buffer is cleared first, so a read that fails or
/// does not fit leaves an empty text rather than whatever the previous read left there.
void readPropertyText(vr::IVRSystem* system, vr::TrackedDeviceIndex_t deviceIndex,
                      vr::ETrackedDeviceProperty property, PropertyText& text);
