#include "property_text.h"

#include <cstring>

std::size_t terminatedLength(const char* buffer, std::size_t size)
{
    // memchr of an empty range is still undefined when that range's pointer is null.
    const void* nul = size > 0 ? std::memchr(buffer, '\0', size) : nullptr;
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - buffer) : size;
}

void readPropertyText(vr::IVRSystem* system, vr::TrackedDeviceIndex_t deviceIndex,
                      vr::ETrackedDeviceProperty property, PropertyText& text)
{
    text.buffer.fill('\0');
    // The size it reports and its error are of no use here: a failed or oversized read has left
    // the cleared buffer, which reads as an empty text.
    system->GetStringTrackedDeviceProperty(deviceIndex, property, text.buffer.data(),
                                           kPropertyBufferSize);
    text.length = terminatedLength(text.buffer.data(), text.buffer.size());
}

void keepPropertyText(PropertyText& kept, std::string_view text)
{
    text = text.substr(0, kept.buffer.size());
    if (kept.view() == text)
        return;
    std::memcpy(kept.buffer.data(), text.data(), text.size());
    kept.length = text.size();
}
