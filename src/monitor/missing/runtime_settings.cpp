/*
 * Finds the drivers the runtime will not load and words a sentence about each. The path registry's
 * text yields the folder of the settings file; that file's text runs through a SAX handler which
 * gathers one entry per driver section. The entries are then matched against the remembered
 * devices, and each match becomes a BlockedDriver that can be put into words. No file is opened
 * here and no state outlives a call.
 */
#include "monitor/missing/runtime_settings.h"

#include "printable_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using Json = nlohmann::json;

constexpr std::string_view kDriverSectionPrefix = "driver_";
constexpr std::string_view kBlockedBySafeModeKey = "blocked_by_safe_mode";
constexpr std::string_view kEnableKey = "enable";

/// Keeps, of the whole file, the two flags of each driver section.
class DriverSectionReader : public nlohmann::json_sax<Json> {
public:
    explicit DriverSectionReader(std::vector<DriverSettings>& drivers) : drivers_(drivers) {}

    bool null() override { return true; }
    bool boolean(bool value) override
    {
        // Later values of a repeated key win. A number, string or null in place of the Bool leaves
        // the flag at its default of false, so such a section reports nothing.
        if (inDriverSection() && key_ == kBlockedBySafeModeKey)
            drivers_.back().blockedBySafeMode = value;
        else if (inDriverSection() && key_ == kEnableKey)
            drivers_.back().switchedOff = !value;
        return true;
    }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override
    {
        // A section: an object directly inside the top one.
        if (objects_.size() == 1 && objects_.back() &&
            section_.size() > kDriverSectionPrefix.size() &&
            section_.compare(0, kDriverSectionPrefix.size(), kDriverSectionPrefix) == 0) {
            // "driver_lighthouse" is stored as "lighthouse"; a bare "driver_" fails the length
            // check above.
            drivers_.push_back({section_.substr(kDriverSectionPrefix.size())});
            // The top object is one entry and the push below adds the second, so the section's own
            // keys arrive at size 2. Keys of an object nested in it arrive at size 3 and are
            // passed over.
            driverDepth_ = 2;
        }
        objects_.push_back(true);
        key_.clear();
        return true;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override
    {
        // Arrays take a place on the stack too, so an object inside an array is not mistaken for a
        // section, even under a driver_ key.
        objects_.push_back(false);
        return true;
    }
    bool end_array() override { return leave(); }
    bool key(string_t& key) override
    {
        if (objects_.size() == 1)
            section_ = key;
        key_ = key;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    bool inDriverSection() const { return driverDepth_ != 0 && objects_.size() == driverDepth_; }
    bool leave()
    {
        // Compared before the pop, while the closing container still counts. After it, closing a
        // nested object (3 to 2) would end the section early.
        if (objects_.size() == driverDepth_)
            driverDepth_ = 0;
        objects_.pop_back();
        key_.clear();
        return true;
    }

    std::vector<DriverSettings>& drivers_;
    std::vector<bool> objects_; ///< per open container: an object (true) or an array
    std::string section_;
    std::string key_;
    std::size_t driverDepth_ = 0; ///< the depth inside a driver section's object, else 0
};

} // namespace

bool configFolderFromPathRegistry(std::string_view text, std::string& folder)
{
    // With exceptions off, broken JSON gives a discarded value, which the object check turns away.
    const Json registry = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!registry.is_object())
        return false;
    const auto config = registry.find("config");
    if (config == registry.end() || !config->is_array() || config->empty() ||
        !config->front().is_string())
        return false;
    folder = config->front().get<std::string>();
    return !folder.empty();
}

bool parseRuntimeSettings(std::string_view text, std::vector<DriverSettings>& drivers)
{
    drivers.clear();
    DriverSectionReader reader(drivers);
    if (!Json::sax_parse(text.begin(), text.end(), &reader)) {
        // Sections read before the error are already in the list, so they are dropped here.
        drivers.clear();
        return false;
    }
    return true;
}

std::vector<BlockedDriver> findBlockedDrivers(const std::vector<DriverSettings>& drivers,
                                              const std::vector<RememberedDevice>& remembered)
{
    std::vector<BlockedDriver> blocked;
    for (const DriverSettings& driver : drivers) {
        if (driver.blockedBySafeMode)
            blocked.push_back({driver.name, DriverBlockCause::SafeMode});
        // The match is exact, case included. With no remembered devices only safe mode blocks are
        // reported; a used driver with both flags gives two entries, safe mode first.
        const bool used = std::any_of(remembered.begin(), remembered.end(),
                                      [&](const RememberedDevice& device) {
                                          return device.trackingSystem == driver.name;
                                      });
        if (driver.switchedOff && used)
            blocked.push_back({driver.name, DriverBlockCause::SwitchedOff});
    }
    return blocked;
}

std::string blockedDriverText(const BlockedDriver& driver)
{
    const std::string name = printableText(driver.name);
    if (driver.why == DriverBlockCause::SafeMode)
        return "the runtime has blocked the driver " + name +
               " (safe mode); its devices cannot connect until it is enabled again in the "
               "runtime's add-on settings";
    return "the driver " + name +
           " is switched off in the runtime's settings; its devices cannot connect";
}
