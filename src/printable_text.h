#pragma once

#include <string>
#include <string_view>

/// A text from outside (the runtime, the network), safe to print: the bytes below 0x20 and 0x7f,
/// which a terminal would act on (clear the screen, set the title, overprint the line), as \xNN;
/// every other byte as it is. Writes at most four bytes for each of `text` at `out`.
char* appendPrintable(char* out, std::string_view text);

/// The same as a string, cut to `mostBytes` of `text` with "..." after when longer.
std::string printableText(std::string_view text, std::size_t mostBytes = 256);
