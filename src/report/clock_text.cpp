/*
 * Turns a record's time text into local milliseconds plus an offset from UTC, and turns such
 * counts, lengths and shares back into text. Parsing moves one position through the text with
 * small readers, checks the ranges, then has daysFromCivil number the day. Formatting goes the
 * other way: floorDiv splits off whole days, and civilFromDays turns their number into a date. No
 * state is kept between calls, so they need no order.
 */
#include "clock_text.h"

#include <cstdio>

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar (H. Hinnant's
// days_from_civil), so no time zone database or C library time function is involved.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Years run from March here, which puts the leap day last, so January and February count with
    // the year before.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // The fraction gives the days before a month counted from March: March 0, April 155 / 5 = 31,
    // May 308 / 5 = 61.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. 1970-01-01 is era 4 and day 135080 of it, 584388 +
    // 135080 = 719468, so it comes out as day 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing by 365. On an era's last day, 146096 - 100 + 4 - 1 =
    // 145999 gives year 399; without the last term it would give 400.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // January and February get back the year that counting from March took from them.
    return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

// Rounds down where C++ division rounds toward zero: -1 ms belongs to day -1, not day 0, and so
// reads 23:59:59.999. `b` must not be 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

/// Reads exactly `count` digits at `pos`, moving past them.
bool readDigits(std::string_view text, std::size_t& pos, std::size_t count, int& value)
{
    if (pos + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

// Leaves `pos` alone on a mismatch, so a caller can try an optional character and read on.
bool readChar(std::string_view text, std::size_t& pos, char expected)
{
    if (pos >= text.size() || text[pos] != expected)
        return false;
    ++pos;
    return true;
}

// All values travel as long long, so each conversion in `format` must be an lld one; values
// without a conversion are ignored.
std::string printed(const char* format, long long a, long long b = 0, long long c = 0,
                    long long d = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

} // namespace

std::optional<RecordTime> parseRecordTime(std::string_view text)
{
    std::size_t pos = 0;
    int year, month, day, hour, minute, second;
    if (!readDigits(text, pos, 4, year) || !readChar(text, pos, '-') ||
        !readDigits(text, pos, 2, month) || !readChar(text, pos, '-') ||
        !readDigits(text, pos, 2, day) || !readChar(text, pos, 'T') ||
        !readDigits(text, pos, 2, hour) || !readChar(text, pos, ':') ||
        !readDigits(text, pos, 2, minute) || !readChar(text, pos, ':') ||
        !readDigits(text, pos, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;

    int milliseconds = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int digits = 0;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++digits) {
            // Digits after the third are passed over, not rounded: ".9996" gives 999.
            if (digits < 3)
                milliseconds = milliseconds * 10 + (text[pos] - '0');
        }
        if (digits == 0)
            return std::nullopt;
        // Pads a short fraction, so ".5" becomes 500 and not 5.
        for (; digits < 3; ++digits)
            milliseconds *= 10;
    }

    int offsetMinutes = 0;
    if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int hours, minutes = 0;
        if (!readDigits(text, pos, 2, hours))
            return std::nullopt;
        if (pos < text.size()) {
            // The result is ignored because the colon is optional: "+0130" and "+01:30" both give
            // 90.
            readChar(text, pos, ':');
            if (!readDigits(text, pos, 2, minutes))
                return std::nullopt;
        }
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetMinutes = sign * (hours * 60 + minutes);
    } else {
        // A time without an offset is refused, since its UTC moment could not be worked out.
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;

    RecordTime time;
    time.wallMs =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kMsPerDay +
        ((hour * 60 + minute) * 60 + second) * std::int64_t{1000} + milliseconds;
    time.utcOffsetMinutes = offsetMinutes;
    return time;
}

std::string formatClock(std::int64_t wallMs, bool withMilliseconds)
{
    const std::int64_t msOfDay = wallMs - floorDiv(wallMs, kMsPerDay) * kMsPerDay;
    const std::int64_t seconds = msOfDay / 1000;
    if (withMilliseconds)
        return printed("%02lld:%02lld:%02lld.%03lld", seconds / 3600, seconds / 60 % 60,
                       seconds % 60, msOfDay % 1000);
    return printed("%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string formatClockMinutes(std::int64_t wallMs)
{
    // Cuts the seconds off without rounding: 19:04:59 stays "19:04".
    return formatClock(wallMs, false).substr(0, 5);
}

std::string formatDate(std::int64_t wallMs)
{
    const CivilDate date = civilFromDays(floorDiv(wallMs, kMsPerDay));
    return printed("%04lld-%02lld-%02lld", date.year, date.month, date.day);
}

std::string formatUtcOffset(std::int32_t utcOffsetMinutes)
{
    const char sign = utcOffsetMinutes < 0 ? '-' : '+';
    // The sign is written apart because -30 / 60 is 0 and would lose it. Widening before negating
    // keeps the lowest 32-bit value from overflowing.
    const long long magnitude =
        utcOffsetMinutes < 0 ? -std::int64_t{utcOffsetMinutes} : utcOffsetMinutes;
    return std::string("UTC") + sign + printed("%02lld:%02lld", magnitude / 60, magnitude % 60);
}

std::string formatDuration(std::int64_t ms)
{
    if (ms < 0)
        ms = 0;
    if (ms < 1000)
        return printed("%lld ms", ms);
    if (ms < 60000) {
        // Tenths, rounded half up; 59.96 s and above would read "60.0 s", so they do not.
        const std::int64_t tenths = (ms + 50) / 100;
        // 59949 ms gives 599 and "59.9 s"; 59950 ms gives 600 and falls through to "1 min 00 s".
        if (tenths < 600)
            return printed("%lld.%lld s", tenths / 10, tenths % 10);
    }
    const std::int64_t seconds = (ms + 500) / 1000;
    // Tested after rounding, so 3599500 ms becomes 3600 s and reads "1 h 00 min", never "60 min 00
    // s".
    if (seconds < 3600)
        return printed("%lld min %02lld s", seconds / 60, seconds % 60);
    const std::int64_t minutes = (seconds + 30) / 60;
    return printed("%lld h %02lld min", minutes / 60, minutes % 60);
}

std::string formatShare(double share)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %%", share * 100.0);
    return buffer;
}
