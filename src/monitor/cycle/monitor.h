#pragma once

/// The program, given its arguments in UTF-8: reads the command line, attaches to the running
/// OpenVR runtime as a background application and monitors it until one of its ends, which
/// exits the process with status 0 (shutdown.h). Returns the exit status otherwise: 0 after
/// --help or --version, 2 for a command line it cannot use, 1 when the record cannot be opened
/// or OpenVR fails.
int runMonitor(int argc, const char* const* argv);
