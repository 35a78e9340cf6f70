/*
 * Plays the runtime's application registry for tests: manifests can be added and removed, their
 * applications queried, and auto-launch switched. The state lives in registry_, which reload()
 * fills from the JSON file named by STANDIN_APPS and save() writes back after a lasting change, so
 * it can outlive the process. A call with behaviour of its own first reports itself to system_,
 * then lets the scenario answer with a scripted error, and only then looks at the registry. The
 * remaining interface calls report themselves and give a fixed answer.
 */
#include "applications.h"

#include "standin.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace standin {

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// A manifest can name a program for each platform. Only the key of the platform this is built for
// is read, so an entry with just the other one ends up with an empty binary path.
constexpr const char* kBinaryPathKey = "binary_path_windows";
#else
constexpr const char* kBinaryPathKey = "binary_path_linux";
#endif

// Keeps null pointers away from the "%s" formats of the trace, where they would be undefined
// behaviour.
const char* orNull(const char* text)
{
    return text ? text : "null";
}

// A missing key and a value that is not a string both read as empty. It uses find because
// operator[] on a const object requires the key to exist.
std::string stringField(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

/// Copies `text` as the runtime does: the size it needs always, the text only when it fits.
uint32_t copyText(const std::string& text, char* buffer, uint32_t bufferSize,
                  vr::EVRApplicationError* error)
{
    // Counts the terminating NUL: "abc" needs 4, so a buffer of 3 is left untouched and the answer
    // is still 4. A caller can therefore ask with a null buffer first and come back with one of
    // the right size.
    const uint32_t needed = static_cast<uint32_t>(text.size() + 1);
    if (buffer == nullptr || needed > bufferSize) {
        if (error)
            *error = vr::VRApplicationError_BufferTooSmall;
        return needed;
    }
    std::memcpy(buffer, text.c_str(), needed);
    if (error)
        *error = vr::VRApplicationError_None;
    return needed;
}

} // namespace

// A file that is absent, cannot be parsed or holds something other than an object gives an empty
// registry, not an error, so a first run needs no file.
ApplicationRegistry loadApplicationRegistry(const std::string& path)
{
    ApplicationRegistry registry;
    // Paths are UTF-8 throughout; u8path keeps Windows from reading them in the process's code
    // page.
    std::ifstream file(fs::u8path(path), std::ios::binary);
    if (!file)
        return registry;
    // The last argument turns exceptions off: a syntax error gives a discarded value, which fails
    // the is_object test below.
    const nlohmann::json state = nlohmann::json::parse(file, nullptr, false);
    if (!state.is_object())
        return registry;
    const nlohmann::json applications = state.value("applications", nlohmann::json::array());
    const nlohmann::json autoLaunch = state.value("auto_launch", nlohmann::json::object());
    for (const nlohmann::json& entry : applications) {
        RegisteredApplication application;
        application.manifestPath = stringField(entry, "manifest");
        application.appKey = stringField(entry, "app_key");
        application.binaryPath = stringField(entry, "binary_path");
        application.arguments = stringField(entry, "arguments");
        application.dashboardOverlay = entry.value("is_dashboard_overlay", false);
        registry.applications.push_back(application);
    }
    // A flag that is not a boolean counts as off, but its key is kept.
    for (const auto& [key, on] : autoLaunch.items())
        registry.autoLaunch[key] = on.is_boolean() && on.get<bool>();
    return registry;
}

// Writes the whole registry under the key names that loadApplicationRegistry reads; a field added
// to one has to be added to the other.
void saveApplicationRegistry(const ApplicationRegistry& registry, const std::string& path)
{
    // Both keys are there from the start, so an empty registry is written as an empty list and an
    // empty object.
    nlohmann::json state = {{"applications", nlohmann::json::array()},
                            {"auto_launch", nlohmann::json::object()}};
    for (const RegisteredApplication& application : registry.applications)
        state["applications"].push_back({{"manifest", application.manifestPath},
                                         {"app_key", application.appKey},
                                         {"binary_path", application.binaryPath},
                                         {"arguments", application.arguments},
                                         {"is_dashboard_overlay", application.dashboardOverlay}});
    for (const auto& [key, on] : registry.autoLaunch)
        state["auto_launch"][key] = on;
    // Binary mode keeps the line ends the same on both platforms, and trunc drops the old content,
    // so a shorter registry leaves no tail behind.
    std::ofstream file(fs::u8path(path), std::ios::binary | std::ios::trunc);
    file << state.dump(2, ' ', false) << '\n';
}

// Takes a manifest whole or not at all: one bad entry refuses it. The entries read before the bad
// one are then still in the list, so a caller may use the list only when the result is None.
vr::EVRApplicationError readManifest(const std::string& manifestPath,
                                     std::vector<RegisteredApplication>& entries)
{
    entries.clear();
    const fs::path path = fs::u8path(manifestPath);
    // A relative path would mean a different file depending on the working directory of the
    // process that reads it.
    if (!path.is_absolute())
        return vr::VRApplicationError_InvalidManifest;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return vr::VRApplicationError_InvalidManifest;
    const nlohmann::json manifest = nlohmann::json::parse(file, nullptr, false);
    // The order matters: contains comes before operator[], which on a const object needs an
    // existing key. A manifest with an empty list is refused too.
    if (!manifest.is_object() || !manifest.contains("applications") ||
        !manifest["applications"].is_array() || manifest["applications"].empty())
        return vr::VRApplicationError_InvalidManifest;

    for (const nlohmann::json& entry : manifest["applications"]) {
        // The key is the one field an entry must have; a missing binary path or missing arguments
        // are read as empty.
        if (!entry.is_object() || !entry.contains("app_key") || !entry["app_key"].is_string())
            return vr::VRApplicationError_InvalidManifest;
        RegisteredApplication application;
        application.manifestPath = manifestPath;
        application.appKey = entry["app_key"].get<std::string>();
        // With the manifest in /opt/app, "bin/run" becomes /opt/app/bin/run. An empty path stays
        // empty, since joining it would name the folder itself.
        const std::string binary = stringField(entry, kBinaryPathKey);
        // A relative binary path is taken from the manifest's folder.
        application.binaryPath =
            binary.empty() || fs::u8path(binary).is_absolute()
                ? binary
                : (path.parent_path() / fs::u8path(binary)).u8string();
        application.arguments = stringField(entry, "arguments");
        // Checks the type before get, which would throw on a string or a number; such a value
        // counts as false.
        const auto overlay = entry.find("is_dashboard_overlay");
        application.dashboardOverlay =
            overlay != entry.end() && overlay->is_boolean() && overlay->get<bool>();
        entries.push_back(application);
    }
    return vr::VRApplicationError_None;
}

// Puts the registry back to what the file holds and makes every scripted failure available again.
// Applications held only in memory are gone after this, and without STANDIN_APPS the registry
// starts empty.
void Applications::reload()
{
    failuresUsed_.assign(system_.scenario.applicationFailures.size(), 0);
    const char* path = std::getenv("STANDIN_APPS");
    registry_ = path ? loadApplicationRegistry(path) : ApplicationRegistry{};
}

// Gives the error the scenario has for this call, or None. Entries are tried in order, and one
// that is used up is passed over: with times 2, the first two calls fail and the third goes on to
// the next entry for the same call, or succeeds. A times of 0 never runs out. None is zero, so
// callers can test the result directly in an if.
vr::EVRApplicationError Applications::scriptedError(const char* call)
{
    const auto& failures = system_.scenario.applicationFailures;
    // Makes every index below valid even when reload() has not run for this scenario; counts
    // already there are kept.
    failuresUsed_.resize(failures.size(), 0);
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (failures[i].call != call)
            continue;
        if (failures[i].times != 0 && failuresUsed_[i] >= failures[i].times)
            continue;
        ++failuresUsed_[i];
        return failures[i].error;
    }
    return vr::VRApplicationError_None;
}

// A null key matches nothing, and of two entries with the same key the first wins. The pointer
// leads into the registry's vector, so it must not be used after applications are added or
// removed.
const RegisteredApplication* Applications::find(const char* appKey) const
{
    if (appKey == nullptr)
        return nullptr;
    for (const RegisteredApplication& application : registry_.applications)
        if (application.appKey == appKey)
            return &application;
    return nullptr;
}

// Does nothing without STANDIN_APPS; the registry then lives only as long as the process.
void Applications::save() const
{
    if (const char* path = std::getenv("STANDIN_APPS"))
        saveApplicationRegistry(registry_, path);
}

// Used by the calls that have no behaviour of their own. They do not go through scriptedError, so
// a failure scripted for one of them has no effect.
void Applications::unexpected(const char* call)
{
    system_.arrive(call, -1, "%s", "");
}

// The call is reported before anything can refuse it, so a failed attempt shows up in the trace as
// well. The registry is changed only after the file has been read and all its keys checked, so a
// refusal leaves it as it was.
vr::EVRApplicationError Applications::AddApplicationManifest(
    const char* pchApplicationManifestFullPath, bool bTemporary)
{
    system_.arrive("AddApplicationManifest", -1, "%s %d", orNull(pchApplicationManifestFullPath),
                   bTemporary ? 1 : 0);
    if (const vr::EVRApplicationError error = scriptedError("AddApplicationManifest"))
        return error;
    if (pchApplicationManifestFullPath == nullptr)
        return vr::VRApplicationError_InvalidManifest;

    // Collected apart from the registry, so that a manifest that turns out bad halfway adds
    // nothing.
    std::vector<RegisteredApplication> entries;
    if (const vr::EVRApplicationError error = readManifest(pchApplicationManifestFullPath, entries))
        return error;
    // Adding a path again reads it again; a key from another manifest stays that manifest's.
    for (const RegisteredApplication& entry : entries) {
        // Paths are compared as text, so the same file spelled differently counts as another
        // manifest and its keys as taken. Only the registry is searched here: a key listed twice
        // within one new manifest passes.
        const RegisteredApplication* existing = find(entry.appKey.c_str());
        if (existing && existing->manifestPath != pchApplicationManifestFullPath)
            return vr::VRApplicationError_AppKeyAlreadyExists;
    }
    // The old entries of this path go first, so an application the manifest no longer lists
    // disappears. Auto-launch flags are stored by key elsewhere and survive the exchange.
    auto& applications = registry_.applications;
    // erase gives the iterator after the removed element; stepping on from the old one would use
    // an invalid iterator.
    for (auto it = applications.begin(); it != applications.end();)
        it = it->manifestPath == pchApplicationManifestFullPath ? applications.erase(it) : it + 1;
    applications.insert(applications.end(), entries.begin(), entries.end());
    // A temporary manifest is forgotten when the runtime restarts: this process's memory only.
    if (!bTemporary)
        save();
    return vr::VRApplicationError_None;
}

// Removes every application that came from this path. Their auto-launch flags stay in the
// registry, so a manifest added again later finds its old setting.
vr::EVRApplicationError Applications::RemoveApplicationManifest(
    const char* pchApplicationManifestFullPath)
{
    system_.arrive("RemoveApplicationManifest", -1, "%s", orNull(pchApplicationManifestFullPath));
    if (const vr::EVRApplicationError error = scriptedError("RemoveApplicationManifest"))
        return error;
    // The runtime matches by path, not by key.
    auto& applications = registry_.applications;
    // The size before tells afterwards whether anything matched. Nothing does for a null path,
    // which is then answered like an unknown one, without writing the file.
    const std::size_t before = applications.size();
    for (auto it = applications.begin(); it != applications.end();)
        it = pchApplicationManifestFullPath && it->manifestPath == pchApplicationManifestFullPath
                 ? applications.erase(it)
                 : it + 1;
    if (applications.size() == before)
        return vr::VRApplicationError_UnknownApplication;
    save();
    return vr::VRApplicationError_None;
}

// There is no way to return an error here, so a scripted failure looks the same as an application
// that is not installed.
bool Applications::IsApplicationInstalled(const char* pchAppKey)
{
    system_.arrive("IsApplicationInstalled", -1, "%s", orNull(pchAppKey));
    if (scriptedError("IsApplicationInstalled"))
        return false;
    return find(pchAppKey) != nullptr;
}

// Takes no scripted error. The name is a string literal, so the caller may keep the pointer and
// must not free it.
const char* Applications::GetApplicationsErrorNameFromEnum(vr::EVRApplicationError error)
{
    system_.arrive("GetApplicationsErrorNameFromEnum", -1, "%d", static_cast<int>(error));
    return applicationErrorSymbol(error);
}

// Answers two properties, the binary path and the arguments. The result is the size needed,
// including the NUL, even when the buffer is too small; 0 comes back only from the refusals that
// go through fail.
uint32_t Applications::GetApplicationPropertyString(const char* pchAppKey,
                                                    vr::EVRApplicationProperty eProperty,
                                                    char* pchPropertyValueBuffer,
                                                    uint32_t unPropertyValueBufferLen,
                                                    vr::EVRApplicationError* peError)
{
    system_.arrive("GetApplicationPropertyString", -1, "%s %d %u %s", orNull(pchAppKey),
                   static_cast<int>(eProperty), unPropertyValueBufferLen,
                   peError ? "error" : "noerror");
    // The error pointer is optional, so it is tested in this one place for the scripted error, the
    // unknown key and the unknown property.
    auto fail = [peError](vr::EVRApplicationError error) {
        if (peError)
            *peError = error;
        return uint32_t{0};
    };
    if (const vr::EVRApplicationError error = scriptedError("GetApplicationPropertyString"))
        return fail(error);
    const RegisteredApplication* application = find(pchAppKey);
    if (application == nullptr)
        return fail(vr::VRApplicationError_UnknownApplication);
    switch (eProperty) {
    case vr::VRApplicationProperty_BinaryPath_String:
        return copyText(application->binaryPath, pchPropertyValueBuffer,
                        unPropertyValueBufferLen, peError);
    case vr::VRApplicationProperty_Arguments_String:
        return copyText(application->arguments, pchPropertyValueBuffer,
                        unPropertyValueBufferLen, peError);
    default:
        return fail(vr::VRApplicationError_UnknownProperty);
    }
}

// The first error found is kept: each later check runs only while there is none. A scripted error
// therefore hides an unknown key, and an unknown key hides an unknown property. False can mean
// either "no" or a failure, and only the error tells them apart.
bool Applications::GetApplicationPropertyBool(const char* pchAppKey,
                                              vr::EVRApplicationProperty eProperty,
                                              vr::EVRApplicationError* peError)
{
    system_.arrive("GetApplicationPropertyBool", -1, "%s %d %s", orNull(pchAppKey),
                   static_cast<int>(eProperty), peError ? "error" : "noerror");
    vr::EVRApplicationError error = scriptedError("GetApplicationPropertyBool");
    const RegisteredApplication* application = find(pchAppKey);
    if (error == vr::VRApplicationError_None && application == nullptr)
        error = vr::VRApplicationError_UnknownApplication;
    if (error == vr::VRApplicationError_None &&
        eProperty != vr::VRApplicationProperty_IsDashboardOverlay_Bool)
        error = vr::VRApplicationError_UnknownProperty;
    if (peError)
        *peError = error;
    // The order protects the pointer: application can be null only when error is set, and then the
    // right side is not evaluated.
    return error == vr::VRApplicationError_None && application->dashboardOverlay;
}

// Refusals come in a fixed order: the scripted error, an unknown key, then an application that is
// not a dashboard overlay. None of them touches the stored flags.
vr::EVRApplicationError Applications::SetApplicationAutoLaunch(const char* pchAppKey,
                                                               bool bAutoLaunch)
{
    system_.arrive("SetApplicationAutoLaunch", -1, "%s %d", orNull(pchAppKey), bAutoLaunch ? 1 : 0);
    if (const vr::EVRApplicationError error = scriptedError("SetApplicationAutoLaunch"))
        return error;
    const RegisteredApplication* application = find(pchAppKey);
    if (application == nullptr)
        return vr::VRApplicationError_UnknownApplication;
    // Only dashboard overlays are launched with the runtime; it refuses the flag for others.
    if (!application->dashboardOverlay)
        return vr::VRApplicationError_InvalidApplication;
    // Switching off stores false and does not erase the key; GetApplicationAutoLaunch answers the
    // same for both.
    registry_.autoLaunch[application->appKey] = bAutoLaunch;
    save();
    return vr::VRApplicationError_None;
}

// Off is the answer for anything doubtful: a scripted error, an unknown or null key, or a flag
// never set.
bool Applications::GetApplicationAutoLaunch(const char* pchAppKey)
{
    system_.arrive("GetApplicationAutoLaunch", -1, "%s", orNull(pchAppKey));
    if (scriptedError("GetApplicationAutoLaunch"))
        return false;
    const RegisteredApplication* application = find(pchAppKey);
    // The overlay test is needed here as well: a stored flag can outlast a change of the manifest
    // that makes the application an ordinary one.
    if (application == nullptr || !application->dashboardOverlay)
        return false;
    // Looks the key up without operator[], which would add an entry to the map just by asking.
    const auto flag = registry_.autoLaunch.find(application->appKey);
    return flag != registry_.autoLaunch.end() && flag->second;
}

// The rest of the interface: trackwatch never calls these, so each only leaves a trace line
// that a test would notice.

uint32_t Applications::GetApplicationCount()
{
    // The answer is 0 whatever registry_ holds, so applications cannot be listed through this
    // interface.
    unexpected("GetApplicationCount");
    return 0;
}
// Like the other calls here that take a text buffer, this leaves the buffer as it was; a caller
// has to go by the return value.
vr::EVRApplicationError Applications::GetApplicationKeyByIndex(uint32_t, char*, uint32_t)
{
    unexpected("GetApplicationKeyByIndex");
    return vr::VRApplicationError_InvalidIndex;
}
vr::EVRApplicationError Applications::GetApplicationKeyByProcessId(uint32_t, char*, uint32_t)
{
    unexpected("GetApplicationKeyByProcessId");
    return vr::VRApplicationError_NoApplication;
}
vr::EVRApplicationError Applications::LaunchApplication(const char*)
{
    unexpected("LaunchApplication");
    return vr::VRApplicationError_LaunchFailed;
}
vr::EVRApplicationError Applications::LaunchTemplateApplication(const char*, const char*,
                                                                const vr::AppOverrideKeys_t*,
                                                                uint32_t)
{
    unexpected("LaunchTemplateApplication");
    return vr::VRApplicationError_LaunchFailed;
}
vr::EVRApplicationError Applications::LaunchApplicationFromMimeType(const char*, const char*)
{
    unexpected("LaunchApplicationFromMimeType");
    return vr::VRApplicationError_LaunchFailed;
}
vr::EVRApplicationError Applications::LaunchDashboardOverlay(const char*)
{
    unexpected("LaunchDashboardOverlay");
    return vr::VRApplicationError_LaunchFailed;
}
bool Applications::CancelApplicationLaunch(const char*)
{
    unexpected("CancelApplicationLaunch");
    return false;
}
vr::EVRApplicationError Applications::IdentifyApplication(uint32_t, const char*)
{
    unexpected("IdentifyApplication");
    return vr::VRApplicationError_UnknownApplication;
}
uint32_t Applications::GetApplicationProcessId(const char*)
{
    unexpected("GetApplicationProcessId");
    return 0;
}
// Unlike the neighbouring calls this one has an error to fill in, so that its 0 is not taken for a
// property's value.
uint64_t Applications::GetApplicationPropertyUint64(const char*, vr::EVRApplicationProperty,
                                                    vr::EVRApplicationError* peError)
{
    unexpected("GetApplicationPropertyUint64");
    if (peError)
        *peError = vr::VRApplicationError_UnknownProperty;
    return 0;
}
vr::EVRApplicationError Applications::SetDefaultApplicationForMimeType(const char*, const char*)
{
    unexpected("SetDefaultApplicationForMimeType");
    return vr::VRApplicationError_NotImplemented;
}
bool Applications::GetDefaultApplicationForMimeType(const char*, char*, uint32_t)
{
    unexpected("GetDefaultApplicationForMimeType");
    return false;
}
bool Applications::GetApplicationSupportedMimeTypes(const char*, char*, uint32_t)
{
    unexpected("GetApplicationSupportedMimeTypes");
    return false;
}
uint32_t Applications::GetApplicationsThatSupportMimeType(const char*, char*, uint32_t)
{
    unexpected("GetApplicationsThatSupportMimeType");
    return 0;
}
uint32_t Applications::GetApplicationLaunchArguments(uint32_t, char*, uint32_t)
{
    unexpected("GetApplicationLaunchArguments");
    return 0;
}
vr::EVRApplicationError Applications::GetStartingApplication(char*, uint32_t)
{
    unexpected("GetStartingApplication");
    return vr::VRApplicationError_NoApplication;
}
// Always reports that no scene application is there, which agrees with the process id of 0 from
// GetCurrentSceneProcessId.
vr::EVRSceneApplicationState Applications::GetSceneApplicationState()
{
    unexpected("GetSceneApplicationState");
    return vr::EVRSceneApplicationState_None;
}
vr::EVRApplicationError Applications::PerformApplicationPrelaunchCheck(const char*)
{
    unexpected("PerformApplicationPrelaunchCheck");
    return vr::VRApplicationError_UnknownApplication;
}
// Gives the name of the None state whatever state is asked about, the only one
// GetSceneApplicationState returns.
const char* Applications::GetSceneApplicationStateNameFromEnum(vr::EVRSceneApplicationState)
{
    unexpected("GetSceneApplicationStateNameFromEnum");
    return "EVRSceneApplicationState_None";
}
vr::EVRApplicationError Applications::LaunchInternalProcess(const char*, const char*, const char*)
{
    unexpected("LaunchInternalProcess");
    return vr::VRApplicationError_LaunchFailed;
}
uint32_t Applications::GetCurrentSceneProcessId()
{
    unexpected("GetCurrentSceneProcessId");
    return 0;
}

// Turns an error into the name of its enumerator. It never returns null, and the pointers are to
// literals, so they stay valid until the process ends.
const char* applicationErrorSymbol(vr::EVRApplicationError error)
{
    // Pairs each value with its spelling by hand; an error added to the scenarios needs a row here
    // to be shown by name.
    static const struct {
        vr::EVRApplicationError error;
        const char* symbol;
    } kSymbols[] = {
        {vr::VRApplicationError_None, "VRApplicationError_None"},
        {vr::VRApplicationError_AppKeyAlreadyExists, "VRApplicationError_AppKeyAlreadyExists"},
        {vr::VRApplicationError_NoManifest, "VRApplicationError_NoManifest"},
        {vr::VRApplicationError_NoApplication, "VRApplicationError_NoApplication"},
        {vr::VRApplicationError_InvalidIndex, "VRApplicationError_InvalidIndex"},
        {vr::VRApplicationError_UnknownApplication, "VRApplicationError_UnknownApplication"},
        {vr::VRApplicationError_IPCFailed, "VRApplicationError_IPCFailed"},
        {vr::VRApplicationError_ApplicationAlreadyRunning, "VRApplicationError_ApplicationAlreadyRunning"},
        {vr::VRApplicationError_InvalidManifest, "VRApplicationError_InvalidManifest"},
        {vr::VRApplicationError_InvalidApplication, "VRApplicationError_InvalidApplication"},
        {vr::VRApplicationError_LaunchFailed, "VRApplicationError_LaunchFailed"},
        {vr::VRApplicationError_ApplicationAlreadyStarting, "VRApplicationError_ApplicationAlreadyStarting"},
        {vr::VRApplicationError_LaunchInProgress, "VRApplicationError_LaunchInProgress"},
        {vr::VRApplicationError_OldApplicationQuitting, "VRApplicationError_OldApplicationQuitting"},
        {vr::VRApplicationError_TransitionAborted, "VRApplicationError_TransitionAborted"},
        {vr::VRApplicationError_IsTemplate, "VRApplicationError_IsTemplate"},
        {vr::VRApplicationError_SteamVRIsExiting, "VRApplicationError_SteamVRIsExiting"},
        {vr::VRApplicationError_BufferTooSmall, "VRApplicationError_BufferTooSmall"},
        {vr::VRApplicationError_PropertyNotSet, "VRApplicationError_PropertyNotSet"},
        {vr::VRApplicationError_UnknownProperty, "VRApplicationError_UnknownProperty"},
        {vr::VRApplicationError_InvalidParameter, "VRApplicationError_InvalidParameter"},
        {vr::VRApplicationError_NotImplemented, "VRApplicationError_NotImplemented"},
    };
    // A value without a row falls through to a name that is none of the table's, so it stands out
    // in a test's output.
    for (const auto& entry : kSymbols)
        if (entry.error == error)
            return entry.symbol;
    return "VRApplicationError_StandinUnknown";
}

} // namespace standin
