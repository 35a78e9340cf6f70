#pragma once

#include "option_words.h"

#include <cstdint>

/// Converts like atoi: leading white space, an optional sign, decimal digits up to the first
/// non-digit; no digits give 0. Numbers beyond the int range saturate at INT_MAX or INT_MIN,
/// as the Windows C runtime's atoi does, instead of being undefined.
std::int32_t convertIntervalArgument(const char* text);

/// The poll interval for an interval argument (nullptr when there is none): its value taken as
/// unsigned 32-bit, or kMinPollIntervalMs when that is not greater.
std::uint32_t pollIntervalFromArgument(const char* argument);
