/*
 * Reports a console as present and opens no default log.
 */
#include "monitor/cycle/default_log.h"

bool runsWithoutConsole()
{
    return false;
}

bool openDefaultLog(std::string_view)
{
    return false;
}
