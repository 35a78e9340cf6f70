#include "autostart/autostart.h"
#include "platform/process.h"

int main(int argc, char** argv)
{
    // Before any file is opened: none may take the number of a closed standard stream.
    openClosedStandardStreams();
    return runAutostart(argc, argv);
}
