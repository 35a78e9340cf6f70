// Any bytes as the interval argument, NUL-terminated as a command line hands them over.

#include "monitor/cycle/interval.h"
#include "monitor/cycle/options.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string argument(reinterpret_cast<const char*>(data), size);
    const char* text = argument.c_str();
    const std::int32_t value = convertIntervalArgument(text);

    // In the C locale strtoll reads the same white space, sign and digits as atoi; past the int
    // range the conversion saturates.
    errno = 0;
    const long long wide = std::strtoll(text, nullptr, 10);
    const long long expected = wide > INT_MAX ? INT_MAX : wide < INT_MIN ? INT_MIN : wide;
    if (value != expected)
        std::abort();

    const char* const argv[] = {"trackwatch", text, nullptr};
    const std::uint32_t interval = parseCommandLine(2, argv).intervalMs;
    const std::uint32_t asUnsigned = static_cast<std::uint32_t>(value);
    if (interval != (asUnsigned > kMinPollIntervalMs ? asUnsigned : kMinPollIntervalMs))
        std::abort();
    // A missing argument and further ones change nothing they should not. An option word is
    // no interval argument, so after one the next argument is the interval: left out here.
    if (parseCommandLine(1, argv).intervalMs != kMinPollIntervalMs)
        std::abort();
    const Options alone = parseCommandLine(2, argv);
    const bool optionWord = alone.exitWithRuntime || alone.slotParams || alone.battery ||
                            alone.haptics || alone.notify || alone.missing || alone.avatarCheck ||
                            alone.record || alone.log || alone.showHelp || alone.showVersion ||
                            !alone.error.empty();
    const char* const more[] = {"trackwatch", text, "5000", nullptr};
    if (!optionWord && parseCommandLine(3, more).intervalMs != interval)
        std::abort();
    return 0;
}
