#include "monitor/cycle/destination_lock.h"

#include "platform/process.h"
#include "platform/user_folders.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

/// How long a copy that finds the lock held waits for its holder's number to be written (it
/// writes it right after taking the lock).
constexpr int kHolderNumberWaitMs = 500;

fs::path absoluteFolderFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? fs::path(value) : fs::path();
}

/// Writes this process's number over whatever the file held: the holder's number is the file.
void writeHolder(int descriptor)
{
    const std::string number = std::to_string(getpid()) + "\n";
    if (pwrite(descriptor, number.data(), number.size(), 0) ==
        static_cast<ssize_t>(number.size())) {
        if (ftruncate(descriptor, static_cast<off_t>(number.size())) != 0) {
        }
    }
}

/// The number in the file, 0 when it holds none.
long readHolder(int descriptor)
{
    char text[24] = {};
    const ssize_t count = pread(descriptor, text, sizeof text - 1, 0);
    if (count <= 0)
        return 0;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    return end != text && *end == '\n' && number > 0 ? number : 0;
}

bool processExists(long number)
{
    return kill(static_cast<pid_t>(number), 0) == 0 || errno == EPERM;
}

/// The holder's number once it has written it: a holder that has just taken the lock may not
/// have yet, and the file may still name the one before it.
long waitForHolder(int descriptor)
{
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kHolderNumberWaitMs);
    for (;;) {
        const long number = readHolder(descriptor);
        if ((number != 0 && number != getpid() && processExists(number)) ||
            std::chrono::steady_clock::now() >= until)
            return number;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

/// $XDG_RUNTIME_DIR when it is there; else the state folder, created.
fs::path destinationLockFolder()
{
    std::error_code error;
    if (fs::path runtime = absoluteFolderFromEnvironment("XDG_RUNTIME_DIR");
        !runtime.empty() && fs::is_directory(runtime, error))
        return runtime;
    const fs::path state = userStateFolder();
    if (state.empty())
        return {};
    const fs::path folder = state / "trackwatch";
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error) ? folder : fs::path();
}

unsigned long takeLockOrWaitForIt(const fs::path& file)
{
    // Never closed: the lock is held until the process ends, and goes with it.
    const int descriptor = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return 0;
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        writeHolder(descriptor);
        return 0;
    }
    if (errno != EWOULDBLOCK)
        return 0;
    const long holder = waitForHolder(descriptor);
    std::thread([descriptor] {
        blockSignalsOnThisThread();
        int result = 0;
        do
            result = flock(descriptor, LOCK_EX);
        while (result != 0 && errno == EINTR);
        if (result == 0)
            writeHolder(descriptor);
    }).detach();
    return static_cast<unsigned long>(holder);
}
