#include "monitor/cycle/destination_lock.h"

#include "console_output.h"

std::string destinationLockName(const OscDestination& destination)
{
    std::string name = "trackwatch-" + oscDestinationText(destination) + ".lock";
    name[name.find(':')] = '-'; // no colon in a Windows file name
    return name;
}

void sayAnotherSendsThere(unsigned long holder, const OscDestination& destination)
{
    printConsole(ConsoleStream::Error,
                 "trackwatch: another trackwatch (process %lu) sends to %s too; the avatar shows "
                 "whichever sent last\n",
                 holder, oscDestinationText(destination).c_str());
}
