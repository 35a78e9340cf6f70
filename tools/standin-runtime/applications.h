#pragma once

#include <openvr.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace standin {

class System;

/// One registered application, as the runtime keeps it after reading its manifest.
struct RegisteredApplication {
    std::string manifestPath;
    std::string appKey;
    std::string binaryPath; ///< this platform's binary_path_*, made absolute against the manifest
    std::string arguments;
    bool dashboardOverlay = false;
};

/// What the runtime remembers between connections: registered manifests and each key's
/// auto-launch flag. The flag outlives the entry, as the runtime's own settings do.
struct ApplicationRegistry {
    std::vector<RegisteredApplication> applications;
    std::map<std::string, bool> autoLaunch;
};

/// Reads the registry file; a missing file is an empty registry.
ApplicationRegistry loadApplicationRegistry(const std::string& path);
void saveApplicationRegistry(const ApplicationRegistry& registry, const std::string& path);

/// Checks a manifest as the runtime does on AddApplicationManifest and returns its entries;
/// VRApplicationError_InvalidManifest when the path is not absolute, the file is not readable
/// JSON or no `applications` entry has an `app_key`.
vr::EVRApplicationError readManifest(const std::string& manifestPath,
                                     std::vector<RegisteredApplication>& entries);

/// The applications interface: answers from the registry file named by STANDIN_APPS, so that
/// separate processes of one test see one state, and traces every call as the system does.
class Applications : public vr::IVRApplications {
public:
    explicit Applications(System& system) : system_(system) {}

    /// Starts a connection: reads the registry file again.
    void reload();

    // Used by trackwatch-autostart.
    vr::EVRApplicationError AddApplicationManifest(const char* pchApplicationManifestFullPath,
                                                   bool bTemporary) override;
    vr::EVRApplicationError RemoveApplicationManifest(
        const char* pchApplicationManifestFullPath) override;
    bool IsApplicationInstalled(const char* pchAppKey) override;
    const char* GetApplicationsErrorNameFromEnum(vr::EVRApplicationError error) override;
    uint32_t GetApplicationPropertyString(const char* pchAppKey,
                                          vr::EVRApplicationProperty eProperty,
                                          char* pchPropertyValueBuffer,
                                          uint32_t unPropertyValueBufferLen,
                                          vr::EVRApplicationError* peError) override;
    bool GetApplicationPropertyBool(const char* pchAppKey, vr::EVRApplicationProperty eProperty,
                                    vr::EVRApplicationError* peError) override;
    vr::EVRApplicationError SetApplicationAutoLaunch(const char* pchAppKey,
                                                     bool bAutoLaunch) override;
    bool GetApplicationAutoLaunch(const char* pchAppKey) override;

    // Everything else only shows up in the trace.
    uint32_t GetApplicationCount() override;
    vr::EVRApplicationError GetApplicationKeyByIndex(uint32_t unApplicationIndex,
                                                     char* pchAppKeyBuffer,
                                                     uint32_t unAppKeyBufferLen) override;
    vr::EVRApplicationError GetApplicationKeyByProcessId(uint32_t unProcessId,
                                                         char* pchAppKeyBuffer,
                                                         uint32_t unAppKeyBufferLen) override;
    vr::EVRApplicationError LaunchApplication(const char* pchAppKey) override;
    vr::EVRApplicationError LaunchTemplateApplication(const char* pchTemplateAppKey,
                                                      const char* pchNewAppKey,
                                                      const vr::AppOverrideKeys_t* pKeys,
                                                      uint32_t unKeys) override;
    vr::EVRApplicationError LaunchApplicationFromMimeType(const char* pchMimeType,
                                                          const char* pchArgs) override;
    vr::EVRApplicationError LaunchDashboardOverlay(const char* pchAppKey) override;
    bool CancelApplicationLaunch(const char* pchAppKey) override;
    vr::EVRApplicationError IdentifyApplication(uint32_t unProcessId,
                                                const char* pchAppKey) override;
    uint32_t GetApplicationProcessId(const char* pchAppKey) override;
    uint64_t GetApplicationPropertyUint64(const char* pchAppKey,
                                          vr::EVRApplicationProperty eProperty,
                                          vr::EVRApplicationError* peError) override;
    vr::EVRApplicationError SetDefaultApplicationForMimeType(const char* pchAppKey,
                                                             const char* pchMimeType) override;
    bool GetDefaultApplicationForMimeType(const char* pchMimeType, char* pchAppKeyBuffer,
                                          uint32_t unAppKeyBufferLen) override;
    bool GetApplicationSupportedMimeTypes(const char* pchAppKey, char* pchMimeTypesBuffer,
                                          uint32_t unMimeTypesBuffer) override;
    uint32_t GetApplicationsThatSupportMimeType(const char* pchMimeType,
                                                char* pchAppKeysThatSupportBuffer,
                                                uint32_t unAppKeysThatSupportBuffer) override;
    uint32_t GetApplicationLaunchArguments(uint32_t unHandle, char* pchArgs,
                                           uint32_t unArgs) override;
    vr::EVRApplicationError GetStartingApplication(char* pchAppKeyBuffer,
                                                   uint32_t unAppKeyBufferLen) override;
    vr::EVRSceneApplicationState GetSceneApplicationState() override;
    vr::EVRApplicationError PerformApplicationPrelaunchCheck(const char* pchAppKey) override;
    const char* GetSceneApplicationStateNameFromEnum(vr::EVRSceneApplicationState state) override;
    vr::EVRApplicationError LaunchInternalProcess(const char* pchBinaryPath,
                                                  const char* pchArguments,
                                                  const char* pchWorkingDirectory) override;
    uint32_t GetCurrentSceneProcessId() override;

private:
    /// The error the scenario makes this call fail with, or VRApplicationError_None.
    vr::EVRApplicationError scriptedError(const char* call);
    const RegisteredApplication* find(const char* appKey) const;
    void save() const;
    void unexpected(const char* call);

    System& system_;
    ApplicationRegistry registry_;
    std::vector<std::uint32_t> failuresUsed_; ///< per scenario line, how often it has failed
};

/// Symbolic name of an applications error, as the runtime reports it.
const char* applicationErrorSymbol(vr::EVRApplicationError error);

} // namespace standin
