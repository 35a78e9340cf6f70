// Any bytes as a controller type text: a runtime hands over whatever its driver wrote.

#include "classify.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const BodySlot slot = slotForTrackerType(text);

    // Every text lands in one of the twelve slots the mask and the log know.
    if (slot >= kBodySlotCount)
        std::abort();

    // Only the last eleven characters decide: a longer text classifies like its ending, and
    // whatever comes before does not matter.
    constexpr std::size_t kReach = 11;
    if (size > kReach && slotForTrackerType(text.substr(size - kReach)) != slot)
        std::abort();
    return 0;
}
