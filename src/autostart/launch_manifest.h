#pragma once

#include "autostart/autostart_command.h"

#include <string>
#include <vector>

/// The key trackwatch registers under with the OpenVR runtime.
constexpr const char* kAutostartAppKey = "trackwatch.monitor";

/// The command-line words the runtime starts trackwatch with: the interval when one was given,
/// then the words enable passes on in enable's order (option_words.h: `--exit-with-runtime`
/// always, `--slot-params`, `--record <folder>`, `--osc HOST:PORT`, `--battery`, `--haptics`
/// and `--notify` when asked for), and `--log <logFile>` when `logFile` is not empty.
std::string launchArguments(const AutostartCommand& command, const std::string& recordFolder,
                            const std::string& logFile);

/// `word` as one argument of a command line. A word without spaces, tabs or double quotes
/// stays as it is; any other is put in double quotes, with a quote inside written `\"` and the
/// backslashes right before a quote doubled. A Windows program's C runtime and a POSIX shell
/// both read that back as the word (for a shell: given no `$` or backquote in it).
std::string quoteArgument(const std::string& word);

/// The words of `arguments` as quoteArgument writes each: split at spaces and tabs outside
/// double quotes, `\"` a quote, backslashes before a quote halved.
std::vector<std::string> splitArguments(const std::string& arguments);

/// The application manifest for `binaryPath` (absolute, UTF-8) started with `arguments`, as
/// UTF-8 JSON; `binaryPathKey` is this platform's field for the binary. Throws a
/// std::exception for text that is not UTF-8.
std::string manifestText(const char* binaryPathKey, const std::string& binaryPath,
                         const std::string& arguments);
