// The runtime's entry point: libopenvr_api loads this library as bin/linux64/vrclient.so of the
// runtime folder its path registry names (on Windows bin/vrclient_x64.dll for the 1.4 loader,
// bin/win64/vrclient_x64.dll for newer ones), and asks it for the client core.

#include "applications.h"
#include "overlay.h"
#include "standin.h"

#ifdef _WIN32
#include <windows.h>
#define STANDIN_EXPORT __declspec(dllexport)
#else
// Default visibility keeps the factory findable by name even when the build hides its other
// symbols.
#define STANDIN_EXPORT __attribute__((visibility("default")))
#endif

#include <openvr.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace vr {

// Not in the public headers: the interface the loader expects behind VRClientCoreFactory.
class IVRClientCore {
public:
    // The loader calls through the vtable, so the order and signatures of these methods are a
    // binary contract. Adding, removing or moving one shifts the slots after it.
    virtual EVRInitError Init(EVRApplicationType eApplicationType, const char* pStartupInfo) = 0;
    virtual void Cleanup() = 0;
    virtual EVRInitError IsInterfaceVersionValid(const char* pchInterfaceVersion) = 0;
    virtual void* GetGenericInterface(const char* pchNameAndVersion, EVRInitError* peError) = 0;
    virtual bool BIsHmdPresent() = 0;
    virtual const char* GetEnglishStringForHmdError(EVRInitError eError) = 0;
    virtual const char* GetIDForVRInitError(EVRInitError eError) = 0;
};

} // namespace vr

namespace {

// Besides being the name the factory matches, this variable's address serves keepLoaded() on
// Windows to identify this module.
constexpr const char* kClientCoreVersion = "IVRClientCore_003";

class ClientCore : public vr::IVRClientCore {
public:
    // Declared first because the members below are constructed with a reference to it, and
    // notifications also needs overlay. Reordering would hand out references to objects not yet
    // constructed.
    standin::System system;
    standin::Applications applications{system};
    standin::Overlay overlay{system};
    standin::Notifications notifications{system, overlay};

    // Covers a process that ends without calling Cleanup(). After a Cleanup() it rewrites the same
    // file with the current count.
    ~ClientCore() { writeFrameCount(); }

    vr::EVRInitError Init(vr::EVRApplicationType eApplicationType, const char* pStartupInfo) override
    {
        keepLoaded();
        // The library may be kept loaded across connections; each Init starts a fresh session.
        system.cleanedUp = false;
        system.frame = 0;
        system.connectedAt = std::chrono::steady_clock::now();
        if (const char* path = std::getenv("STANDIN_TRACE"))
            system.trace.open(path);
        if (const char* path = std::getenv("STANDIN_SNAPSHOTS"))
            system.snapshots.open(path);
        loadScenario();
        system.resetEvents();
        applications.reload();
        overlay.reset();
        notifications.reset();
        system.arrive("Init", -1, "%d %s", static_cast<int>(eApplicationType),
                      pStartupInfo ? pStartupInfo : "null");
        if (system.scenario.initStallMs > 0) {
            system.trace.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(system.scenario.initStallMs));
        }
        return system.scenario.initError;
    }

    void Cleanup() override
    {
        system.arrive("Cleanup", -1, "%s", "");
        if (system.scenario.cleanupStallMs > 0) {
            system.trace.record(system.frame, system.cleanedUp, "stall %u",
                                system.scenario.cleanupStallMs);
            system.trace.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(system.scenario.cleanupStallMs));
        }
        // Set only after the stall, so the stall record still carries false.
        system.cleanedUp = true;
        system.trace.flush();
        system.snapshots.flush();
        // Written here as well as in the destructor, because a library that stays loaded is not
        // destroyed until the process exits.
        writeFrameCount();
    }

    vr::EVRInitError IsInterfaceVersionValid(const char* pchInterfaceVersion) override
    {
        system.arrive("IsInterfaceVersionValid", -1, "%s",
                      pchInterfaceVersion ? pchInterfaceVersion : "null");
        // Does not look at nullInterface. With that set, an offered version passes here and
        // GetGenericInterface() still returns null for it.
        return system.scenario.offers(pchInterfaceVersion) ? vr::VRInitError_None
                                                             : vr::VRInitError_Init_InterfaceNotFound;
    }

    void* GetGenericInterface(const char* pchNameAndVersion, vr::EVRInitError* peError) override
    {
        system.arrive("GetGenericInterface", -1, "%s",
                      pchNameAndVersion ? pchNameAndVersion : "null");
        void* handedOut = nullptr;
        // An offered name that matches none of the four versions also leaves handedOut null and so
        // reports InterfaceNotFound.
        if (system.scenario.offers(pchNameAndVersion) && !system.scenario.nullInterface) {
            if (std::strcmp(pchNameAndVersion, vr::IVRSystem_Version) == 0)
                handedOut = static_cast<vr::IVRSystem*>(&system);
            else if (std::strcmp(pchNameAndVersion, vr::IVRApplications_Version) == 0)
                handedOut = static_cast<vr::IVRApplications*>(&applications);
            else if (std::strcmp(pchNameAndVersion, vr::IVROverlay_Version) == 0)
                handedOut = static_cast<vr::IVROverlay*>(&overlay);
            else if (std::strcmp(pchNameAndVersion, vr::IVRNotifications_Version) == 0)
                handedOut = static_cast<vr::IVRNotifications*>(&notifications);
        }
        if (peError)
            *peError = handedOut ? vr::VRInitError_None : vr::VRInitError_Init_InterfaceNotFound;
        return handedOut;
    }

    bool BIsHmdPresent() override
    {
        system.arrive("BIsHmdPresent", -1, "%s", "");
        return false;
    }

    const char* GetEnglishStringForHmdError(vr::EVRInitError eError) override
    {
        system.arrive("GetEnglishStringForHmdError", -1, "%d", static_cast<int>(eError));
        return standin::initErrorSymbol(eError);
    }

    const char* GetIDForVRInitError(vr::EVRInitError eError) override
    {
        system.arrive("GetIDForVRInitError", -1, "%d", static_cast<int>(eError));
        return standin::initErrorSymbol(eError);
    }

private:
    /// For benchmarks and soaks that need the number of cycles without the cost of a trace.
    void writeFrameCount() const
    {
        // Without STANDIN_FRAMES nothing is written. Mode "w" truncates, so the last write wins:
        // after 250 frames the file holds just 250 and a newline.
        const char* path = std::getenv("STANDIN_FRAMES");
        std::FILE* file = path ? std::fopen(path, "w") : nullptr;
        if (file == nullptr)
            return;
        std::fprintf(file, "%llu\n", static_cast<unsigned long long>(system.frame));
        std::fclose(file);
    }

    /// Stays mapped after VR_Shutdown unloads us, so a call that arrives after Cleanup() is
    /// recorded in the trace instead of crashing into unmapped code. On Linux the link option
    /// -z nodelete does this.
    static void keepLoaded()
    {
#ifdef _WIN32
        HMODULE self = nullptr;
        // FROM_ADDRESS finds the module from an address inside it, so no file name is needed. PIN
        // keeps it mapped until the process ends, however often it is freed.
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&kClientCoreVersion), &self);
#endif
    }

    void loadScenario()
    {
        const char* path = std::getenv("STANDIN_SCENARIO");
        if (path == nullptr) {
            // Assigns a default scenario so that settings from an earlier connection do not carry
            // over.
            system.scenario = standin::Scenario{};
            return;
        }
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        system.scenario = standin::parseScenario(text.str(), error);
        // The stream tests false when the file could not be opened. An empty file leaves it good,
        // because reading through rdbuf() does not touch the stream's own state, so only the
        // parser's verdict counts then.
        if (!file || !error.empty()) {
            // A broken scenario must not pass for an empty one: fail the connection loudly.
            std::fprintf(stderr, "standin: %s: %s\n", path,
                         error.empty() ? "cannot read" : error.c_str());
            // Replaces any init error the scenario itself asked for. Init() still traces its call
            // and then returns this.
            system.scenario.initError = vr::VRInitError_Init_InstallationCorrupt;
        }
    }
};

// One instance serves every connection made while the library is loaded, which is why Init() has
// to reset the session state.
ClientCore gClientCore;

} // namespace

// C linkage keeps the name unmangled, so the loader can look it up as a plain string.
extern "C" STANDIN_EXPORT void* VRClientCoreFactory(
    const char* pInterfaceName, int* pReturnCode)
{
    if (pInterfaceName && std::strcmp(pInterfaceName, kClientCoreVersion) == 0) {
        if (pReturnCode)
            *pReturnCode = vr::VRInitError_None;
        // The caller gets a borrowed pointer to the static object and must not delete it.
        return static_cast<vr::IVRClientCore*>(&gClientCore);
    }
    if (pReturnCode)
        *pReturnCode = vr::VRInitError_Init_InterfaceNotFound;
    return nullptr;
}
