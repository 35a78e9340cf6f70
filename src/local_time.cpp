/*
 * Reads the clocks and turns epoch milliseconds into local calendar time and ISO text. The
 * formatter first has localMoment split the value, then derives the UTC offset from the calendar
 * fields that gave.
 */
#include "local_time.h"

#include <chrono>
#include <cstdio>

namespace {

/// Seconds east of UTC in effect at `seconds`.
long utcOffsetSeconds(std::time_t seconds, std::tm local)
{
#ifdef _WIN32
    // Reading local fields as if they were UTC overshoots the true count by the offset: 3600 at
    // +01:00.
    return static_cast<long>(_mkgmtime(&local) - seconds);
#else
    (void)seconds;
    return local.tm_gmtoff;
#endif
}

} // namespace

std::int64_t wallClockMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

CycleMoment takeCycleMoment()
{
    return {wallClockMilliseconds(), std::chrono::steady_clock::now()};
}

LocalMoment localMoment(std::int64_t millisecondsSinceEpoch)
{
    // Floor division, so the milliseconds never come out negative.
    std::int64_t seconds = millisecondsSinceEpoch / 1000;
    std::int64_t milliseconds = millisecondsSinceEpoch % 1000;
    // For -1 ms, division gives second 0 and remainder -1, which become second -1 and 999 ms.
    if (milliseconds < 0) {
        milliseconds += 1000;
        seconds -= 1;
    }

    LocalMoment moment;
    moment.seconds = static_cast<std::time_t>(seconds);
    moment.milliseconds = static_cast<int>(milliseconds);
#ifdef _WIN32
    localtime_s(&moment.local, &moment.seconds);
#else
    localtime_r(&moment.seconds, &moment.local);
#endif
    return moment;
}

IsoTimeText formatIsoLocalTime(std::int64_t millisecondsSinceEpoch)
{
    const LocalMoment moment = localMoment(millisecondsSinceEpoch);
    const long offset = utcOffsetSeconds(moment.seconds, moment.local);
    // The sign is printed separately: -12600 s gives 210 minutes, shown as "-03:30".
    const long offsetMinutes = (offset < 0 ? -offset : offset) / 60;

    IsoTimeText text{};
    const std::size_t length =
        std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &moment.local);
    // With a four-digit year, 19 characters precede these 10, so the text and its NUL fit in 32.
    std::snprintf(text.data() + length, text.size() - length, ".%03d%c%02ld:%02ld",
                  moment.milliseconds, offset < 0 ? '-' : '+', offsetMinutes / 60,
                  offsetMinutes % 60);
    return text;
}
