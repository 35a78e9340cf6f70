/*
 * Names a lock file after the destination, takes its lock and warns once when another process's
 * number comes back.
 */
#include "monitor/cycle/destination_lock.h"

#include "console_output.h"

#include <string>

void holdDestinationLock(const OscDestination& destination)
{
    const std::filesystem::path folder = destinationLockFolder();
    if (folder.empty())
        return;
    std::string name = "trackwatch-" + oscDestinationText(destination) + ".lock";
    name[name.find(':')] = '-'; // no colon in a Windows file name
    // Zero prints nothing: the lock was taken, no file could be had, or the holder's number could
    // not be read.
    if (const unsigned long holder = takeLockOrWaitForIt(folder / std::filesystem::u8path(name)))
        printConsole(ConsoleStream::Error,
                     "trackwatch: another trackwatch (process %lu) sends to %s too; the avatar "
                     "shows whichever sent last\n",
                     holder, oscDestinationText(destination).c_str());
}
