/*
 * Shortens UTF-8 text and replaces characters that its destination cannot take. Cuts fall on the
 * first byte of a character, so a well-formed sequence is not split. Shortening and escaping are
 * separate steps, and a caller that needs both shortens first, because a later cut could split an
 * HTML reference.
 */
#include "text_escape.h"

namespace {

bool isControl(char c)
{
    // Where char is signed, bytes from 0x80 up would be negative without the cast and count as
    // control characters.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

/// The length in bytes of the first `characters` characters of `text`.
std::size_t bytesOfCharacters(std::string_view text, std::size_t characters)
{
    std::size_t at = 0;
    for (std::size_t counted = 0; at < text.size(); ++at) {
        // Only first bytes are counted: with a limit of 2 the loop stops at the third character,
        // after the second one's continuation bytes.
        if (!isContinuation(text[at]) && counted++ == characters)
            break;
    }
    return at;
}

/// Cut at a character's start at or before `bytes`.
std::size_t characterStartAtOrBefore(std::string_view text, std::size_t bytes)
{
    while (bytes > 0 && bytes < text.size() && isContinuation(text[bytes]))
        --bytes;
    return bytes;
}

} // namespace

bool isCutForShowing(std::string_view text)
{
    return bytesOfCharacters(text, kShownTextCharacters) < text.size();
}

std::string shownText(std::string_view text)
{
    if (!isCutForShowing(text))
        return std::string(text);
    // One character fewer is kept to leave room for the ellipsis: 201 characters become 199 and
    // the ellipsis.
    return std::string(text.substr(0, bytesOfCharacters(text, kShownTextCharacters - 1))) +
           std::string(kEllipsis);
}

std::string titleText(std::string_view text)
{
    if (text.size() <= kTitleTextBytes)
        return std::string(text);
    const std::size_t kept = characterStartAtOrBefore(text, kTitleTextBytes - kEllipsis.size());
    return std::string(text.substr(0, kept)) + std::string(kEllipsis);
}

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
