#pragma once

#include "monitor/missing/remembered_devices.h"
#include "record/record_vocabulary.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// --missing: the runtime's own settings (steamvr.vrsettings in the folder its path registry
// names under "config"), read once at the connection for the drivers it will not load. A file
// that is missing, too large or not JSON says nothing.

/// The settings file is read only up to this size: a larger one is no settings file.
constexpr std::size_t kRuntimeSettingsMaxBytes = 4 * 1024 * 1024;
/// The path registry is a few lines.
constexpr std::size_t kPathRegistryMaxBytes = 64 * 1024;
constexpr const char* kRuntimeSettingsFileName = "steamvr.vrsettings";

/// The first folder of the path registry's "config" list (UTF-8, as the file holds it); false
/// when the text is no registry or names none.
bool configFolderFromPathRegistry(std::string_view text, std::string& folder);

/// What a `driver_<name>` section says of the driver.
struct DriverSettings {
    std::string name;
    bool blockedBySafeMode = false; ///< "blocked_by_safe_mode": true
    bool switchedOff = false;       ///< "enable": false
};

/// The driver sections of the settings file's text, in their order; false (and none) when the
/// text is not JSON. Read as a stream, keeping only those sections' two fields, so a large
/// file costs no tree of its own.
bool parseRuntimeSettings(std::string_view text, std::vector<DriverSettings>& drivers);

struct BlockedDriver {
    std::string name;
    DriverBlockCause why = DriverBlockCause::SafeMode;
};

/// Every driver blocked by safe mode, and every one switched off whose name is the tracking
/// system of a remembered device (a driver nobody uses is switched off on purpose).
std::vector<BlockedDriver> findBlockedDrivers(const std::vector<DriverSettings>& drivers,
                                              const std::vector<RememberedDevice>& remembered);

/// "the runtime has blocked the driver <name> (safe mode); ..." or "the driver <name> is
/// switched off in the runtime's settings; ...".
std::string blockedDriverText(const BlockedDriver& driver);
