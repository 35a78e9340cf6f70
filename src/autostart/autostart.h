#pragma once

/// trackwatch-autostart: registers trackwatch with the running OpenVR runtime so that the
/// runtime starts it (`enable`), undoes that (`disable`) or shows it (`status`). Returns the
/// exit status: 0 done, 1 OpenVR or the file system failed, 2 a wrong or missing command.
int runAutostart(int argc, const char* const* argv);
