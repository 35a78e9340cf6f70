#include "monitor/cycle/interval.h"

#include <climits>

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::int32_t convertIntervalArgument(const char* text)
{
    while (isAsciiSpace(*text))
        ++text;

    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }

    // Accumulate the magnitude, stopping once it is past the int range: the result is then
    // pinned, however many digits follow.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(INT_MAX) + 1;
    std::int64_t magnitude = 0;
    for (; isAsciiDigit(*text); ++text) {
        if (magnitude <= kLimit)
            magnitude = magnitude * 10 + (*text - '0');
    }

    if (negative)
        return magnitude >= kLimit ? INT_MIN : static_cast<std::int32_t>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<std::int32_t>(magnitude);
}

std::uint32_t pollIntervalFromArgument(const char* argument)
{
    const std::int32_t value = argument ? convertIntervalArgument(argument) : 0;
    // A negative number becomes its unsigned 32-bit value, so -1 is 4294967295 ms.
    const std::uint32_t interval = static_cast<std::uint32_t>(value);
    return interval > kMinPollIntervalMs ? interval : kMinPollIntervalMs;
}
