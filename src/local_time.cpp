#include "local_time.h"

#include <chrono>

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
