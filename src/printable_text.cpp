/*
 * Escapes control bytes into a buffer the caller has sized, without a closing NUL; the string form
 * allocates for the worst case, then trims.
 */
#include "printable_text.h"

char* appendPrintable(char* out, std::string_view text)
{
    constexpr char kHexDigits[] = "0123456789abcdef";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and wrongly escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            *out++ = c;
            continue;
        }
        *out++ = '\\';
        *out++ = 'x';
        *out++ = kHexDigits[byte >> 4];
        *out++ = kHexDigits[byte & 0xf];
    }
    return out;
}

std::string printableText(std::string_view text, std::size_t mostBytes)
{
    const bool cut = text.size() > mostBytes;
    const std::string_view kept = text.substr(0, mostBytes);
    // Four bytes for each one kept, as 0x1b becomes \x1b, and three for the dots.
    std::string printable(kept.size() * 4 + 3, '\0');
    char* end = appendPrintable(printable.data(), kept);
    printable.resize(static_cast<std::size_t>(end - printable.data()));
    if (cut)
        printable += "...";
    return printable;
}
