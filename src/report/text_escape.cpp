/*
 * Rewrites text byte by byte for consoles and HTML; both forms share one test for control
 * characters.
 */
#include "text_escape.h"

namespace {

bool isControl(char c)
{
    // Without the cast, a signed char from 0x80 up would be negative and count as control, turning
    // UTF-8 letters beyond ASCII into question marks.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

} // namespace

std::string printable(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (isControl(c))
            c = '?';
    }
    return out;
}

std::string escapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += isControl(c) ? '?' : c;
        }
    }
    return out;
}
