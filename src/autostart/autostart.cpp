#include "autostart/autostart.h"

#include "autostart/autostart_command.h"
#include "autostart/launch_manifest.h"
#include "autostart/user_paths.h"
#include "init_error_symbol.h"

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

/// A failure that is ours, not OpenVR's (a folder or file that cannot be had): on stderr.
int reportLocalFailure(const std::string& what)
{
    std::fprintf(stderr, "trackwatch-autostart: %s\n", what.c_str());
    return 1;
}

/// Attaches to the running runtime as a background application, as the monitor does, and
/// takes its applications interface. Without one, prints the OpenVR error and returns null.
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
    }
    return applications;
}

/// Prints the runtime's name for `error` and closes the connection.
int reportApplicationError(vr::IVRApplications* applications, vr::EVRApplicationError error)
{
    std::printf("OpenVR Error: %s\n", applications->GetApplicationsErrorNameFromEnum(error));
    std::fflush(stdout);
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
    // Only shown, so a runtime that does not tell them is no failure.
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

bool writeFile(const fs::path& path, const std::string& text, std::string& problem)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        problem = "cannot create " + path.parent_path().u8string() + ": " + error.message();
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        problem = "cannot write " + path.u8string();
        return false;
    }
    return true;
}

int enableAutostart(const AutostartCommand& command, const fs::path& manifest)
{
    const fs::path monitor = monitorBesideThisProgram();
    std::error_code missing;
    if (monitor.empty())
        return reportLocalFailure("cannot find the folder this program is in");
    if (!fs::is_regular_file(monitor, missing))
        return reportLocalFailure("no trackwatch program beside this one: " + monitor.u8string());
    fs::path recordFolder;
    if (command.record) {
        recordFolder = defaultRecordFolder();
        if (recordFolder.empty())
            return reportLocalFailure("cannot find the user's folder for recorded sessions");
    }
    std::string text;
    try {
        text = manifestText(kBinaryPathKey, monitor.u8string(),
                            launchArguments(command, recordFolder.u8string()));
    } catch (const std::exception&) {
        // Only text that is not UTF-8 fails, which a Linux path can be.
        return reportLocalFailure("the path " + monitor.u8string() + " is not UTF-8 text");
    }

    vr::IVRApplications* applications = attach();
    if (applications == nullptr)
        return 1;

    std::string problem;
    std::error_code error;
    if (command.record && !fs::create_directories(recordFolder, error) && error) {
        vr::VR_Shutdown();
        return reportLocalFailure("cannot create " + recordFolder.u8string() + ": " +
                                  error.message());
    }
    // The runtime matches manifests by path: taking ours away first makes the entry the one
    // written now, also when the folder with trackwatch moved. Whether that succeeds is left
    // to the adding to tell.
    if (applications->IsApplicationInstalled(kAutostartAppKey))
        applications->RemoveApplicationManifest(manifest.u8string().c_str());
    if (!writeFile(manifest, text, problem)) {
        vr::VR_Shutdown();
        return reportLocalFailure(problem);
    }
    if (const vr::EVRApplicationError added =
            applications->AddApplicationManifest(manifest.u8string().c_str(), false))
        return reportApplicationError(applications, added);
    if (const vr::EVRApplicationError turnedOn = turnOnAutoLaunch(applications))
        return reportApplicationError(applications, turnedOn);

    Registration registration;
    if (reportRegistration(applications, manifest, registration) != 0)
        return 1;
    vr::VR_Shutdown();
    const std::string warning = launchLocationWarning(monitor);
    if (!warning.empty())
        std::fprintf(stderr, "%s\n", warning.c_str());
    if (!registration.installed || !registration.autoLaunch)
        return reportLocalFailure("the runtime did not keep the registration");
    return 0;
}

int disableAutostart(const fs::path& manifest)
{
    vr::IVRApplications* applications = attach();
    if (applications == nullptr)
        return 1;
    // The runtime keeps a key's auto-launch flag apart from its entry: turn it off first, so
    // that an entry added again later does not start by itself.
    if (applications->IsApplicationInstalled(kAutostartAppKey)) {
        if (const vr::EVRApplicationError error =
                applications->SetApplicationAutoLaunch(kAutostartAppKey, false))
            return reportApplicationError(applications, error);
        if (const vr::EVRApplicationError error =
                applications->RemoveApplicationManifest(manifest.u8string().c_str()))
            return reportApplicationError(applications, error);
    }
    std::error_code error;
    fs::remove(manifest, error);
    Registration registration;
    if (reportRegistration(applications, manifest, registration) != 0)
        return 1;
    vr::VR_Shutdown();
    if (error)
        return reportLocalFailure("cannot delete " + manifest.u8string() + ": " + error.message());
    return 0;
}

int showStatus(const fs::path& manifest)
{
    vr::IVRApplications* applications = attach();
    if (applications == nullptr)
        return 1;
    Registration registration;
    if (reportRegistration(applications, manifest, registration) != 0)
        return 1;
    vr::VR_Shutdown();
    return 0;
}

} // namespace

int runAutostart(int argc, const char* const* argv)
{
    AutostartCommand command;
    if (!parseAutostartCommand(argc, argv, command)) {
        std::fputs(autostartUsage().c_str(), stderr);
        return 2;
    }
    if (command.action == AutostartAction::Help) {
        std::fputs(autostartUsage().c_str(), stdout);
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
    case AutostartAction::Status:
    case AutostartAction::Help:
        break;
    }
    return showStatus(manifest);
}
