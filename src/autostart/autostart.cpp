#include "autostart/autostart.h"

#include "autostart/autostart_command.h"
#include "autostart/launch_manifest.h"
#include "autostart/user_paths.h"
#include "avatar/avatar_check.h"
#include "init_error_symbol.h"
#include "osc/osc_destination.h"
#include "platform/command_line.h"
#include "version.h"

#include <nlohmann/json.hpp>
#include <openvr.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Some runtime versions answer "unknown application" for a manifest added a moment before.
constexpr int kAutoLaunchAttempts = 10;
constexpr std::chrono::milliseconds kAutoLaunchRetryDelay{200};

/// What the runtime has registered under our key.
struct Registration {
    bool installed = false;
    std::string binaryPath;
    bool argumentsKnown = false;
    std::string arguments;
    bool autoLaunch = false;
};

/// A line of ours on standard error, such as a failure that is not OpenVR's (a folder or file
/// that cannot be had) or advice on what to do.
void tell(const std::string& what)
{
    std::fprintf(stderr, "trackwatch-autostart: %s\n", what.c_str());
    std::fflush(stderr);
}

int reportLocalFailure(const std::string& what)
{
    tell(what);
    return 1;
}

/// Attaches to the running runtime as a background application, as the monitor does, and
/// takes its applications interface. Without one, prints the OpenVR error (and what to do
/// about it, when that is known) and returns null.
vr::IVRApplications* attach()
{
    vr::EVRInitError error = vr::VRInitError_None;
    vr::VR_Init(&error, vr::VRApplication_Background);
    vr::IVRApplications* applications = nullptr;
    if (error == vr::VRInitError_None) {
        applications = static_cast<vr::IVRApplications*>(
            vr::VR_GetGenericInterface(vr::IVRApplications_Version, &error));
        if (applications == nullptr) {
            vr::VR_Shutdown();
            if (error == vr::VRInitError_None)
                error = vr::VRInitError_Init_InterfaceNotFound;
        }
    }
    if (applications == nullptr) {
        std::printf("OpenVR Error: %s\n", initErrorSymbol(error));
        std::fflush(stdout);
        if (const char* advice = initErrorAdvice(error)) {
            std::fprintf(stderr, "%s\n", advice);
            std::fflush(stderr);
        }
    }
    return applications;
}

/// Prints the runtime's name for `error`, alone on standard output.
void printApplicationError(vr::IVRApplications* applications, vr::EVRApplicationError error)
{
    std::printf("OpenVR Error: %s\n", applications->GetApplicationsErrorNameFromEnum(error));
    std::fflush(stdout);
}

/// Prints the runtime's name for `error` and closes the connection.
int reportApplicationError(vr::IVRApplications* applications, vr::EVRApplicationError error)
{
    printApplicationError(applications, error);
    vr::VR_Shutdown();
    return 1;
}

/// Reads a text property of our entry, asking again with a larger buffer when it is longer.
vr::EVRApplicationError readProperty(vr::IVRApplications* applications,
                                     vr::EVRApplicationProperty property, std::string& text)
{
    std::string buffer(1024, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        vr::EVRApplicationError error = vr::VRApplicationError_None;
        const uint32_t needed = applications->GetApplicationPropertyString(
            kAutostartAppKey, property, buffer.data(), static_cast<uint32_t>(buffer.size()),
            &error);
        if (error == vr::VRApplicationError_BufferTooSmall && needed > buffer.size()) {
            buffer.assign(needed, '\0');
            continue;
        }
        if (error != vr::VRApplicationError_None)
            return error;
        text.assign(buffer.c_str());
        return vr::VRApplicationError_None;
    }
    return vr::VRApplicationError_BufferTooSmall;
}

vr::EVRApplicationError readRegistration(vr::IVRApplications* applications,
                                         Registration& registration)
{
    registration = Registration{};
    registration.installed = applications->IsApplicationInstalled(kAutostartAppKey);
    if (!registration.installed)
        return vr::VRApplicationError_None;
    if (const vr::EVRApplicationError error = readProperty(
            applications, vr::VRApplicationProperty_BinaryPath_String, registration.binaryPath))
        return error;
    // Shown, and kept by repair, which refuses without them; so a runtime that does not tell
    // them is no failure here.
    registration.argumentsKnown =
        readProperty(applications, vr::VRApplicationProperty_Arguments_String,
                     registration.arguments) == vr::VRApplicationError_None;
    registration.autoLaunch = applications->GetApplicationAutoLaunch(kAutostartAppKey);
    return vr::VRApplicationError_None;
}

void printRegistration(const Registration& registration, const fs::path& manifest)
{
    if (!registration.installed) {
        std::printf("%s: not registered\n", kAutostartAppKey);
        std::fflush(stdout);
        return;
    }
    std::printf("%s: registered\n", kAutostartAppKey);
    std::printf("binary: %s\n", registration.binaryPath.c_str());
    if (registration.argumentsKnown)
        std::printf("arguments: %s\n", registration.arguments.c_str());
    std::printf("auto-launch: %s\n", registration.autoLaunch ? "on" : "off");
    std::error_code error;
    if (fs::exists(manifest, error))
        std::printf("manifest: %s\n", manifest.u8string().c_str());
    std::fflush(stdout);
}

/// Reads back what the runtime has now and prints it.
int reportRegistration(vr::IVRApplications* applications, const fs::path& manifest,
                       Registration& registration)
{
    if (const vr::EVRApplicationError error = readRegistration(applications, registration))
        return reportApplicationError(applications, error);
    printRegistration(registration, manifest);
    return 0;
}

/// The program of `candidates` (the preferred first) that enable or repair registers: the
/// first that is there; empty when none is.
fs::path monitorToRegister(const std::vector<fs::path>& candidates)
{
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error))
            return candidate;
    }
    return {};
}

/// The trackwatch beside this program, for enable and repair; says why when there is none.
/// `warning` is for after the registration when it is not the preferred one.
bool findMonitor(fs::path& monitor, std::string& warning)
{
    const std::vector<fs::path> candidates = monitorsBesideThisProgram();
    if (candidates.empty()) {
        tell("cannot find the folder this program is in");
        return false;
    }
    monitor = monitorToRegister(candidates);
    if (monitor.empty()) {
        tell("no trackwatch program beside this one: " + candidates.back().u8string());
        return false;
    }
    if (monitor != candidates.front())
        warning = fallbackMonitorWarning(candidates.front(), monitor);
    return true;
}

vr::EVRApplicationError turnOnAutoLaunch(vr::IVRApplications* applications)
{
    for (int attempt = 1;; ++attempt) {
        const vr::EVRApplicationError error =
            applications->SetApplicationAutoLaunch(kAutostartAppKey, true);
        if (error != vr::VRApplicationError_UnknownApplication || attempt == kAutoLaunchAttempts)
            return error;
        std::this_thread::sleep_for(kAutoLaunchRetryDelay);
    }
}

bool createFolder(const fs::path& folder, std::string& problem)
{
    std::error_code error;
    if (!fs::create_directories(folder, error) && error) {
        problem = "cannot create " + folder.u8string() + ": " + error.message();
        return false;
    }
    return true;
}

bool writeFile(const fs::path& path, const std::string& text, std::string& problem)
{
    if (!createFolder(path.parent_path(), problem))
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        problem = "cannot write " + path.u8string();
        return false;
    }
    return true;
}

/// The binary and arguments of the manifest we wrote before, read from the file itself, so
/// that a failed enable can tell what it replaced; empty when the file does not tell.
std::string manifestSummary(const fs::path& manifest)
{
    std::ifstream file(manifest, std::ios::binary);
    const nlohmann::json parsed = nlohmann::json::parse(file, nullptr, false);
    if (parsed.is_discarded())
        return {};
    try {
        const nlohmann::json& entry = parsed.at("applications").at(0);
        return "binary " + entry.at(kBinaryPathKey).get<std::string>() + ", arguments " +
               entry.at("arguments").get<std::string>();
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

/// After a registration that failed part way: what became of the one it replaced.
void tellReplaced(bool replaced, const std::string& summary)
{
    if (!replaced)
        return;
    tell("the registration that was there before" + (summary.empty() ? "" : " (" + summary + ")") +
         " was replaced by this one and is gone too: run trackwatch-autostart enable again");
}

/// Registers `text`, written to `manifest`, in place of what `replaced` says was there, with
/// auto-launch on; all of it or, on a failure, none of it. Prints what the runtime has then.
/// Closes the connection; returns the exit status.
int registerManifest(vr::IVRApplications* applications, const fs::path& manifest,
                     const std::string& text, bool replaced, const std::string& replacedSummary)
{
    std::string problem;
    if (!writeFile(manifest, text, problem)) {
        vr::VR_Shutdown();
        return reportLocalFailure(problem);
    }
    const std::string manifestPath = manifest.u8string();
    // The runtime matches manifests by path: taking ours away first makes the entry the one
    // written now, also when the folder with trackwatch moved. Whether that succeeds is left
    // to the adding to tell.
    if (replaced)
        applications->RemoveApplicationManifest(manifestPath.c_str());
    std::error_code ignored;
    if (const vr::EVRApplicationError added =
            applications->AddApplicationManifest(manifestPath.c_str(), false)) {
        printApplicationError(applications, added);
        vr::VR_Shutdown();
        fs::remove(manifest, ignored);
        tell("the runtime did not take the manifest, so nothing is registered; the manifest "
             "written for it is deleted");
        tellReplaced(replaced, replacedSummary);
        return 1;
    }
    if (const vr::EVRApplicationError turnedOn = turnOnAutoLaunch(applications)) {
        printApplicationError(applications, turnedOn);
        // The runtime keeps a key's auto-launch flag apart from its entry, and a replaced
        // entry may have left it on.
        applications->SetApplicationAutoLaunch(kAutostartAppKey, false);
        const vr::EVRApplicationError removed =
            applications->RemoveApplicationManifest(manifestPath.c_str());
        if (removed != vr::VRApplicationError_None) {
            const std::string name = applications->GetApplicationsErrorNameFromEnum(removed);
            vr::VR_Shutdown();
            tell("the runtime refused auto-launch, and removing the entry again failed too (" +
                 name + "): it stays registered with auto-launch off; run "
                 "trackwatch-autostart disable to remove it, or enable to try again");
            return 1;
        }
        vr::VR_Shutdown();
        fs::remove(manifest, ignored);
        tell("the runtime refused auto-launch, so the entry is removed again and the manifest "
             "deleted: nothing is registered");
        tellReplaced(replaced, replacedSummary);
        return 1;
    }

    Registration registration;
    if (reportRegistration(applications, manifest, registration) != 0)
        return 1;
    vr::VR_Shutdown();
    if (!registration.installed || !registration.autoLaunch)
        return reportLocalFailure("the runtime did not keep the registration");
    return 0;
}

std::string manifestFor(const fs::path& monitor, const std::string& arguments, std::string& text)
{
    try {
        text = manifestText(kBinaryPathKey, monitor.u8string(), arguments);
        return {};
    } catch (const std::exception&) {
        // Only text that is not UTF-8 fails, which a Linux path can be.
        return "the path " + monitor.u8string() + " is not UTF-8 text";
    }
}

/// After a registration: what is known to go wrong with the program registered.
void warnAbout(const fs::path& monitor, const std::string& fallbackWarning)
{
    for (const std::string& warning : {fallbackWarning, launchLocationWarning(monitor)}) {
        if (!warning.empty())
            std::fprintf(stderr, "%s\n", warning.c_str());
    }
    std::fflush(stderr);
}

int enableAutostart(const AutostartCommand& command, const fs::path& manifest)
{
    fs::path monitor;
    std::string fallbackWarning;
    if (!findMonitor(monitor, fallbackWarning))
        return 1;
    fs::path recordFolder;
    if (command.has(OptionWordId::Record)) {
        recordFolder = autostartRecordFolder();
        if (recordFolder.empty())
            return reportLocalFailure("cannot find the user's folder for recorded sessions");
    }
    // Started by the runtime, trackwatch has no terminal to write its lines to.
    const fs::path logFile = defaultLogFile();
    std::string text;
    const std::string problem = manifestFor(
        monitor, launchArguments(command, recordFolder.u8string(), logFile.u8string()), text);
    if (!problem.empty())
        return reportLocalFailure(problem);

    vr::IVRApplications* applications = attach();
    if (applications == nullptr)
        return 1;

    for (const fs::path& folder : {recordFolder, logFile.parent_path()}) {
        std::string notCreated;
        if (!folder.empty() && !createFolder(folder, notCreated)) {
            vr::VR_Shutdown();
            return reportLocalFailure(notCreated);
        }
    }
    const bool replaced = applications->IsApplicationInstalled(kAutostartAppKey);
    const std::string replacedSummary = replaced ? manifestSummary(manifest) : std::string();
    const int status = registerManifest(applications, manifest, text, replaced, replacedSummary);
    if (status == 0)
        warnAbout(monitor, fallbackWarning);
    return status;
}

int repairAutostart(const fs::path& manifest)
{
    fs::path monitor;
    std::string fallbackWarning;
    if (!findMonitor(monitor, fallbackWarning))
        return 1;
    vr::IVRApplications* applications = attach();
    if (applications == nullptr)
        return 1;
    Registration registered;
    if (const vr::EVRApplicationError error = readRegistration(applications, registered))
        return reportApplicationError(applications, error);
    if (!registered.installed) {
        printRegistration(registered, manifest);
        vr::VR_Shutdown();
        return reportLocalFailure("nothing is registered to repair: run trackwatch-autostart "
                                  "enable [interval_ms] [option words] to register trackwatch");
    }
    if (!registered.argumentsKnown) {
        vr::VR_Shutdown();
        return reportLocalFailure("the runtime does not tell the registered arguments, so "
                                  "repair cannot keep them: run trackwatch-autostart enable "
                                  "with the words you want");
    }
    std::string text;
    const std::string problem = manifestFor(monitor, registered.arguments, text);
    if (!problem.empty()) {
        vr::VR_Shutdown();
        return reportLocalFailure(problem);
    }
    const int status = registerManifest(
        applications, manifest, text, true,
        "binary " + registered.binaryPath + ", arguments " + registered.arguments);
    if (status == 0)
        warnAbout(monitor, fallbackWarning);
    return status;
}

int disableAutostart(const fs::path& manifest)
{
    vr::IVRApplications* applications = attach();
    if (applications == nullptr)
        return 1;
    // The runtime keeps a key's auto-launch flag apart from its entry: turn it off first, so
    // that an entry added again later does not start by itself.
    const bool installed = applications->IsApplicationInstalled(kAutostartAppKey);
    if (installed) {
        if (const vr::EVRApplicationError error =
                applications->SetApplicationAutoLaunch(kAutostartAppKey, false))
            return reportApplicationError(applications, error);
        if (const vr::EVRApplicationError error =
                applications->RemoveApplicationManifest(manifest.u8string().c_str()))
            return reportApplicationError(applications, error);
    }
    std::error_code error;
    const bool deleted = fs::remove(manifest, error);
    Registration registration;
    if (const vr::EVRApplicationError readError = readRegistration(applications, registration))
        return reportApplicationError(applications, readError);
    vr::VR_Shutdown();
    if (registration.installed) {
        printRegistration(registration, manifest);
        return reportLocalFailure("the runtime still has the entry (registered from another "
                                  "manifest than " + manifest.u8string() + ")");
    }
    if (installed)
        std::printf("%s: entry removed, auto-launch off\n", kAutostartAppKey);
    else
        std::printf("%s: not registered\n", kAutostartAppKey);
    if (deleted)
        std::printf("manifest deleted: %s\n", manifest.u8string().c_str());
    std::fflush(stdout);
    if (error)
        return reportLocalFailure("cannot delete " + manifest.u8string() + ": " + error.message());
    return 0;
}

/// Whether the registered binary can still be started, and is the one beside this program;
/// when not, what to do, on standard error.
void checkRegisteredBinary(const Registration& registration)
{
    const fs::path registered = fs::u8path(registration.binaryPath);
    std::string why;
    if (!canRunProgram(registered, why)) {
        tell(why + ", so the runtime cannot start it: run trackwatch-autostart repair from the "
                   "folder that holds the programs now, or enable again");
        return;
    }
    const std::vector<fs::path> candidates = monitorsBesideThisProgram();
    const fs::path beside = monitorToRegister(candidates);
    std::error_code error;
    if (!beside.empty() && !fs::equivalent(beside, registered, error))
        tell("the registered binary is not the one beside this program (" + beside.u8string() +
             "): run trackwatch-autostart repair here to register that one");
}

/// status's whole avatar check, the search included.
constexpr std::uint32_t kStatusAvatarCheckMs = 3000;

/// What the registered entry asks of the avatar check: its words, where it sends, the server it
/// names; and whether it has --avatar-check at all.
AvatarCheckSettings registeredCheck(const Registration& registration, bool& avatarCheck)
{
    AvatarCheckSettings settings;
    avatarCheck = false;
    if (!registration.installed || !registration.argumentsKnown)
        return settings;
    const std::vector<std::string> words = splitArguments(registration.arguments);
    const auto is = [](const std::string& word, OptionWordId id) {
        return word == optionWord(id).word;
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::string value = i + 1 < words.size() ? words[i + 1] : "";
        if (is(word, OptionWordId::SlotParams))
            settings.words.slotParams = true;
        else if (is(word, OptionWordId::Battery))
            settings.words.battery = true;
        else if (is(word, OptionWordId::AvatarCheck))
            avatarCheck = true;
        else if (is(word, OptionWordId::Osc)) {
            if (const std::optional<OscDestination> osc = parseOscDestination(value)) {
                settings.oscHost = ipv4Text(osc->address);
                settings.oscPort = osc->port;
            }
        } else if (is(word, OptionWordId::OscQuery))
            settings.server = parseOscQueryAddress(value);
    }
    return settings;
}

/// The avatar check once, as trackwatch would do it with the registered words (without
/// --avatar-check registered, only whether the avatar application is found), its lines without
/// trackwatch's prefix.
void showAvatarCheck(const Registration& registration, const AutostartCommand& command)
{
    bool avatarCheck = false;
    AvatarCheckSettings settings = registeredCheck(registration, avatarCheck);
    if (command.has(OptionWordId::OscQuery))
        settings.server = parseOscQueryAddress(command.valueOf(OptionWordId::OscQuery));
    for (const std::string& line : checkAvatarOnce(settings, avatarCheck, kStatusAvatarCheckMs))
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int showStatus(const fs::path& manifest, const AutostartCommand& command)
{
    vr::IVRApplications* applications = attach();
    if (applications == nullptr)
        return 1;
    Registration registration;
    if (reportRegistration(applications, manifest, registration) != 0)
        return 1;
    vr::VR_Shutdown();
    // The registration stands whatever became of its binary; status reports, it does not fail.
    if (registration.installed)
        checkRegisteredBinary(registration);
    showAvatarCheck(registration, command);
    return 0;
}

} // namespace

int runAutostart(int argc, const char* const* argv)
{
    useUtf8Console();
    AutostartCommand command;
    std::string problem;
    if (!parseAutostartCommand(utf8Arguments(argc, argv), command, problem)) {
        tell(problem);
        std::fputs(autostartUsage().c_str(), stderr);
        return 2;
    }
    if (command.action == AutostartAction::Help) {
        std::fputs(autostartUsage().c_str(), stdout);
        return 0;
    }
    if (command.action == AutostartAction::Version) {
        std::printf("trackwatch-autostart %s\n", kTrackwatchVersion);
        return 0;
    }
    const fs::path manifest = autostartManifestPath();
    if (manifest.empty())
        return reportLocalFailure("cannot find the user's configuration folder");
    switch (command.action) {
    case AutostartAction::Enable:
        return enableAutostart(command, manifest);
    case AutostartAction::Disable:
        return disableAutostart(manifest);
    case AutostartAction::Repair:
        return repairAutostart(manifest);
    case AutostartAction::Status:
    case AutostartAction::Help:
    case AutostartAction::Version:
        break;
    }
    return showStatus(manifest, command);
}
