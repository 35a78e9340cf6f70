/*
 * Turns the list of remembered devices into JSON text and back, and merges a session's sightings
 * into it. Parsing is all or nothing: one bad entry empties the result and gives a reason that
 * names the entry. The merge gives seen devices today's date, ages the unseen ones and keeps the
 * list within its limit. No file is touched here; callers pass texts and lists in and take new
 * ones out. The field and class words are shared by reader and writer, so a change to one changes
 * both.
 */
#include "monitor/missing/remembered_devices.h"

#include "classify.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace {

using Json = nlohmann::json;

// The file's words, read and written here only.
constexpr const char* kVersionField = "version";
constexpr const char* kDevicesField = "devices";
constexpr const char* kSerialField = "serial";
constexpr const char* kClassField = "class";
constexpr const char* kBodyPartField = "body_part";
constexpr const char* kTrackingSystemField = "tracking_system";
constexpr const char* kModelField = "model";
constexpr const char* kLastSeenField = "last_seen";
constexpr const char* kMissedField = "missed";
constexpr int kFileVersion = 1;

// Ties a class to its word in the file and its word in console lines; they differ for base
// stations, "base_station" against "base station". The lookups in both directions search this
// table, so a new class needs a row here.
struct ClassName {
    RememberedClass deviceClass;
    const char* fileWord;
    const char* lineWord;
};
constexpr ClassName kClassNames[] = {
    {RememberedClass::Controller, "controller", "controller"},
    {RememberedClass::Tracker, "tracker", "tracker"},
    {RememberedClass::BaseStation, "base_station", "base station"},
};

const char* classFileWord(RememberedClass deviceClass)
{
    for (const ClassName& name : kClassNames)
        if (name.deviceClass == deviceClass)
            return name.fileWord;
    return "";
}

bool isBodySlotName(std::string_view name)
{
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot)
        if (bodySlotName(slot) == name)
            return true;
    return false;
}

/// YYYY-MM-DD, digits where the digits go; the dates are compared as text.
bool isDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

/// A string field, which may be left out; false when it is there and no string.
bool optionalText(const Json& device, const char* field, std::string& text)
{
    const auto found = device.find(field);
    // An absent field leaves `text` as it was and still succeeds, so a caller that requires the
    // field must check the text too, as readDevice does for the serial and the date.
    if (found == device.end())
        return true;
    if (!found->is_string())
        return false;
    text = found->get<std::string>();
    return true;
}

/// One entry of the list; `why` says what is wrong with it.
bool readDevice(const Json& entry, RememberedDevice& device, std::string& why)
{
    if (!entry.is_object()) {
        why = "not an object";
        return false;
    }
    if (!optionalText(entry, kSerialField, device.serial) || device.serial.empty()) {
        why = "no serial";
        return false;
    }
    std::string word;
    // The result can be ignored: an absent or non-string class leaves `word` empty, which matches
    // no row of the table and is refused below.
    optionalText(entry, kClassField, word);
    const auto name = std::find_if(std::begin(kClassNames), std::end(kClassNames),
                                   [&](const ClassName& n) { return word == n.fileWord; });
    if (name == std::end(kClassNames)) {
        why = "class is not controller, tracker or base_station";
        return false;
    }
    device.deviceClass = name->deviceClass;
    // A base station must have no body part, and a controller or tracker must name a known slot.
    // An absent field reads as empty, which suits only the base station.
    if (!optionalText(entry, kBodyPartField, device.bodyPart) ||
        (device.deviceClass == RememberedClass::BaseStation ? !device.bodyPart.empty()
                                                            : !isBodySlotName(device.bodyPart))) {
        why = "body_part is not a body part";
        return false;
    }
    if (!optionalText(entry, kTrackingSystemField, device.trackingSystem) ||
        !optionalText(entry, kModelField, device.model)) {
        why = "tracking_system or model is not a text";
        return false;
    }
    if (!optionalText(entry, kLastSeenField, device.lastSeen) || !isDate(device.lastSeen)) {
        why = "last_seen is not a date";
        return false;
    }
    const auto missed = entry.find(kMissedField);
    // The type is tested before get, which would throw on a text. Checking the range as long long
    // comes before the narrowing to int below, so a huge number is refused instead of turning into
    // some small count.
    if (missed == entry.end() || !missed->is_number_integer() || missed->get<long long>() < 0 ||
        missed->get<long long>() >= kMissedSessionsForgotten) {
        why = "missed is not a count below " + std::to_string(kMissedSessionsForgotten);
        return false;
    }
    device.missed = missed->get<int>();
    return true;
}

/// A test for another device of `device`'s serial.
auto sameSerial(const RememberedDevice& device)
{
    // The lambda holds a reference, so `device` must outlive it; the callers use it within a
    // single find_if.
    return [&device](const RememberedDevice& other) { return other.serial == device.serial; };
}

} // namespace

std::string_view rememberedClassWord(RememberedClass deviceClass)
{
    for (const ClassName& name : kClassNames)
        if (name.deviceClass == deviceClass)
            return name.lineWord;
    return {};
}

bool parseRememberedDevices(std::string_view text, std::vector<RememberedDevice>& devices,
                            std::string& reason)
{
    devices.clear();
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, tested
    // next.
    const Json file = Json::parse(text.begin(), text.end(), nullptr, false);
    if (file.is_discarded()) {
        reason = "not JSON";
        return false;
    }
    const auto list = file.is_object() ? file.find(kDevicesField) : file.end();
    if (!file.is_object() || list == file.end() || !list->is_array()) {
        reason = "no list of devices";
        return false;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        RememberedDevice device;
        std::string why;
        if (!readDevice((*list)[i], device, why)) {
            // Entries already read are dropped too, so a caller never gets half a list along with
            // a false result.
            devices.clear();
            // Entries are counted from one for the reader: a fault at i = 0 is reported as "device
            // 1".
            reason = "device " + std::to_string(i + 1) + ": " + why;
            return false;
        }
        devices.push_back(std::move(device));
    }
    return true;
}

std::string rememberedDevicesText(const std::vector<RememberedDevice>& devices)
{
    // By hand around the entries, so that each device is one line a person can read and a
    // change shows as a changed line.
    std::string text = std::string("{\"") + kVersionField + "\":" + std::to_string(kFileVersion) +
                       ",\"" + kDevicesField + "\":[";
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const RememberedDevice& device = devices[i];
        // In the order a person reads them, serial first.
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry[kSerialField] = device.serial;
        entry[kClassField] = classFileWord(device.deviceClass);
        // Left out when empty, as for base stations; readDevice takes an absent field as empty.
        if (!device.bodyPart.empty())
            entry[kBodyPartField] = device.bodyPart;
        entry[kTrackingSystemField] = device.trackingSystem;
        entry[kModelField] = device.model;
        entry[kLastSeenField] = device.lastSeen;
        entry[kMissedField] = device.missed;
        // The separator goes before each entry, so none trails the last: two devices give a
        // newline, the first, a comma and newline, then the second.
        text += i == 0 ? "\n" : ",\n";
        // Texts from drivers may hold any bytes: what is not UTF-8 is replaced, not thrown at.
        text += entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    text += "\n]}\n";
    return text;
}

// Neither input is changed. Remembered devices keep their places in the result, and serials new to
// the list follow at the end, so the written file changes in few lines.
std::vector<RememberedDevice> mergeCountedSession(const std::vector<RememberedDevice>& remembered,
                                                  const std::vector<RememberedDevice>& seen,
                                                  std::string_view today)
{
    // The newest sighting of each serial, in the order they were first seen.
    std::vector<RememberedDevice> sightings;
    for (const RememberedDevice& device : seen) {
        if (device.serial.empty())
            continue;
        const auto same = std::find_if(sightings.begin(), sightings.end(), sameSerial(device));
        // emplace_back may move the vector's elements, so this reference is good only until the
        // next pass adds one; it is used up before then.
        RememberedDevice& kept = same == sightings.end() ? sightings.emplace_back() : *same;
        kept = device;
        kept.lastSeen = std::string(today);
        kept.missed = 0;
    }

    std::vector<RememberedDevice> merged;
    // placed[i] is set once sightings[i] is in the result. It keeps a serial that `remembered`
    // holds twice from being added twice, and tells the last loop which sightings are new.
    std::vector<bool> placed(sightings.size(), false);
    for (const RememberedDevice& device : remembered) {
        const auto seenNow = std::find_if(sightings.begin(), sightings.end(), sameSerial(device));
        if (seenNow != sightings.end()) {
            const std::size_t at = static_cast<std::size_t>(seenNow - sightings.begin());
            if (!placed[at])
                merged.push_back(*seenNow);
            placed[at] = true;
            continue;
        }
        RememberedDevice missedOnce = device;
        // The count is raised before the test, so a device one short of kMissedSessionsForgotten
        // is dropped by this miss. What stays is below the limit, as readDevice demands when the
        // list is read again.
        if (++missedOnce.missed < kMissedSessionsForgotten)
            merged.push_back(std::move(missedOnce));
    }
    for (std::size_t i = 0; i < sightings.size(); ++i)
        if (!placed[i])
            merged.push_back(sightings[i]);

    while (merged.size() > kRememberedDevicesMax) {
        // The longest unseen: the oldest date, and of those the one missed most.
        const auto oldest = std::min_element(
            merged.begin(), merged.end(), [](const RememberedDevice& a, const RememberedDevice& b) {
                // With equal dates the higher count sorts first: of two last seen on 2027-01-02
                // with missed 1 and 3, the one with 3 is erased. One device goes per pass until
                // the list fits.
                return a.lastSeen != b.lastSeen ? a.lastSeen < b.lastSeen : a.missed > b.missed;
            });
        merged.erase(oldest);
    }
    return merged;
}
