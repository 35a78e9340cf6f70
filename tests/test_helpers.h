#pragma once

// What several test files share.

#include <cstdlib>
#include <ctime>
#include <string>

namespace test_helpers {

/// Sets the process's time zone (TZ) while it lives and puts the old one back.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old, hadOld_ = true;
        set(zone);
    }
    ~TimeZone()
    {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

    /// Another zone, still put back at the end.
    static void set(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

} // namespace test_helpers
