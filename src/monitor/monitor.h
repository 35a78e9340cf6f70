#pragma once

/// The program: reads the interval, attaches to the running OpenVR runtime as a background
/// application and monitors it until an interrupt ends the process. Returns only when OpenVR
/// cannot be opened, with exit status 1.
int runMonitor(int argc, const char* const* argv);
