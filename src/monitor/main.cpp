#include "monitor/cycle/monitor.h"
#include "platform/command_line.h"
#include "platform/process.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Before any file is opened: none may take the number of a closed standard stream.
    openClosedStandardStreams();
    const std::vector<std::string> arguments = utf8Arguments(argc, argv);
    std::vector<const char*> words;
    for (const std::string& argument : arguments)
        words.push_back(argument.c_str());
    return runMonitor(static_cast<int>(words.size()), words.data());
}
