// Any bytes as the files --missing reads: its own list, the runtime's path registry and its
// settings. A list that reads reads back the same after it is written; the findings of any of
// them make lines without control characters.

#include "monitor/missing/missing_devices.h"
#include "monitor/missing/remembered_devices.h"
#include "monitor/missing/runtime_settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkPrintable(const std::string& line)
{
    for (const char c : line)
        check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<RememberedDevice> devices;
    std::string reason;
    if (parseRememberedDevices(text, devices, reason)) {
        const std::string written = rememberedDevicesText(devices);
        std::vector<RememberedDevice> again;
        check(parseRememberedDevices(written, again, reason));
        check(rememberedDevicesText(again) == written);
        const std::vector<RememberedDevice> merged = mergeCountedSession(devices, {}, "2027-01-02");
        check(merged.size() <= kRememberedDevicesMax);
        for (const MissingBodyPart& missing : findMissingBodyParts(devices, {}))
            checkPrintable(missingBodyPartText(missing));
        MissingBaseStations stations;
        if (findMissingBaseStations(devices, {}, stations))
            checkPrintable(missingBaseStationsText(stations));
    } else {
        check(devices.empty() && !reason.empty());
    }

    std::vector<DriverSettings> drivers;
    if (parseRuntimeSettings(text, drivers))
        for (const BlockedDriver& driver : findBlockedDrivers(drivers, devices))
            checkPrintable(blockedDriverText(driver));
    else
        check(drivers.empty());

    std::string folder;
    if (configFolderFromPathRegistry(text, folder))
        check(!folder.empty());
    return 0;
}
