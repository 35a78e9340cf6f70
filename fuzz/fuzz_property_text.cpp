// Property texts as a runtime may leave them: any bytes, NULs anywhere or none at all, too long
// for the buffer, or a failed read over a buffer that still holds the previous text.

#include "property_text.h"

#include "scenario.h"
#include "standin.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

void checkTerminatedLength(const char* buffer, std::size_t size)
{
    const std::size_t length = terminatedLength(buffer, size);
    if (length > size)
        std::abort();
    if (length > 0 && std::memchr(buffer, '\0', length) != nullptr)
        std::abort();
    if (length < size && buffer[length] != '\0')
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t control = data[0];
    const std::uint8_t fill = data[1];
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    // An exactly sized heap copy, so ASan sees any read past the end.
    {
        std::vector<char> exact(bytes.begin(), bytes.end());
        checkTerminatedLength(exact.data(), exact.size());
    }

    // The runtime's text can be the fuzz bytes as they are, or padded past the buffer size.
    standin::Device device;
    device.index = 1;
    device.controllerType.text = bytes;
    if (control & 0x10)
        device.controllerType.text.insert(0, kPropertyBufferSize, 'x');
    switch (control % 3) {
    case 0: device.controllerType.mode = standin::TextMode::Normal; break;
    case 1: device.controllerType.mode = standin::TextMode::Fail; break;
    default: device.controllerType.mode = standin::TextMode::Unterminated; break;
    }

    standin::System system;
    system.scenario.devices.push_back(device);
    system.frame = 1;

    // Whatever the last read left behind must not show through.
    PropertyText text;
    text.buffer.fill(static_cast<char>(fill));
    text.length = text.buffer.size();
    readPropertyText(&system, 1, vr::Prop_ControllerType_String, text);

    const std::string& sent = device.controllerType.text;
    std::string_view expected;
    switch (device.controllerType.mode) {
    case standin::TextMode::Fail:
        break;
    case standin::TextMode::Normal:
        if (sent.size() + 1 <= kPropertyBufferSize)
            expected = std::string_view(sent.c_str());
        break;
    case standin::TextMode::Unterminated: {
        const std::string_view copied = std::string_view(sent).substr(0, kPropertyBufferSize);
        expected = copied.substr(0, copied.find('\0'));
        break;
    }
    }
    if (text.view() != expected || text.length > kPropertyBufferSize)
        std::abort();
    checkTerminatedLength(text.buffer.data(), text.buffer.size());
    return 0;
}
