/*
 * Compares the remembered devices with those present and words the difference as lines for the
 * user. Body parts are matched by slot name, whatever the serial, while base stations are matched
 * by serial. Both searches work only on the lists passed in and keep nothing between calls. Each
 * result carries the names, counts and dates that its text function needs.
 */
#include "monitor/missing/missing_devices.h"

#include "classify.h"
#include "printable_text.h"

#include <algorithm>

namespace {

// Base stations are skipped whatever their bodyPart says, so one can't stand in for a tracker.
bool holds(const std::vector<RememberedDevice>& devices, std::string_view bodyPart)
{
    return std::any_of(devices.begin(), devices.end(), [&](const RememberedDevice& device) {
        return device.deviceClass != RememberedClass::BaseStation && device.bodyPart == bodyPart;
    });
}

} // namespace

std::vector<MissingBodyPart> findMissingBodyParts(const std::vector<RememberedDevice>& remembered,
                                                  const std::vector<RememberedDevice>& connected)
{
    std::vector<MissingBodyPart> found;
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot) {
        const std::string_view part = bodySlotName(slot);
        if (holds(connected, part))
            continue;
        // Dates are YYYY-MM-DD, so comparing them as text orders them by time: "2027-01-02" is
        // later than "2026-12-31". On equal dates the one earlier in the list stays.
        const RememberedDevice* latest = nullptr;
        for (const RememberedDevice& device : remembered)
            if (device.deviceClass != RememberedClass::BaseStation && device.bodyPart == part &&
                (latest == nullptr || device.lastSeen > latest->lastSeen))
                latest = &device;
        if (latest != nullptr)
            found.push_back(
                {latest->bodyPart, latest->deviceClass, latest->serial, latest->lastSeen});
    }
    return found;
}

std::string missingBodyPartText(const MissingBodyPart& missing)
{
    return "no " + missing.bodyPart + " " + std::string(rememberedClassWord(missing.deviceClass)) +
           " yet (" + printableText(missing.serial) + " was the " + missing.bodyPart + " on " +
           missing.lastSeen + ")";
}

bool findMissingBaseStations(const std::vector<RememberedDevice>& remembered,
                             const std::vector<RememberedDevice>& seen, MissingBaseStations& found)
{
    found = MissingBaseStations{};
    for (const RememberedDevice& station : remembered) {
        if (station.deviceClass != RememberedClass::BaseStation)
            continue;
        ++found.remembered;
        // The serial alone decides; the class under which it was seen now doesn't matter.
        const bool there = std::any_of(seen.begin(), seen.end(), [&](const RememberedDevice& d) {
            return d.serial == station.serial;
        });
        if (there) {
            ++found.seen;
            continue;
        }
        found.missing.push_back(station.serial);
        // An empty text sorts before any date, so the first missing station's date replaces the
        // initial one.
        found.lastSeen = std::max(found.lastSeen, station.lastSeen);
    }
    return !found.missing.empty();
}

std::string missingBaseStationsText(const MissingBaseStations& missing)
{
    std::string serials;
    for (const std::string& serial : missing.missing)
        serials += (serials.empty() ? "" : ", ") + printableText(serial);
    return std::to_string(missing.seen) + " of " + std::to_string(missing.remembered) +
           " base stations (" + serials + " missing; seen on " + missing.lastSeen + ")";
}
