#include "record/json_line.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

/// Where a byte leaves a UTF-8 sequence being read: how many bytes follow a lead byte, and the
/// range the first of them must be in (no overlong forms, no surrogates, nothing past U+10FFFF),
/// as the JSON library's decoder judges it.
struct Lead {
    int following = -1; ///< -1: no lead byte
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

Lead leadOf(unsigned char byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return {1};
    if (byte == 0xE0)
        return {2, 0xA0, 0xBF};
    if (byte == 0xED)
        return {2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {2};
    if (byte == 0xF0)
        return {3, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {3};
    if (byte == 0xF4)
        return {3, 0x80, 0x8F};
    return {};
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

} // namespace

void JsonLine::put(std::string_view bytes)
{
    if (overflowed_ || bytes.size() > kCapacity - length_) {
        overflowed_ = true;
        return;
    }
    std::memcpy(bytes_ + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
}

void JsonLine::putEscaped(std::string_view text)
{
    put("\"");
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            switch (byte) {
            case '"': put("\\\""); break;
            case '\\': put("\\\\"); break;
            case '\b': put("\\b"); break;
            case '\f': put("\\f"); break;
            case '\n': put("\\n"); break;
            case '\r': put("\\r"); break;
            case '\t': put("\\t"); break;
            default:
                if (byte < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    put(escaped);
                } else {
                    put(text.substr(i, 1));
                }
            }
            ++i;
            continue;
        }
        const Lead lead = leadOf(byte);
        if (lead.following < 0) {
            // Not a lead byte: it is replaced, and the next one read afresh.
            put(kReplacement);
            ++i;
            continue;
        }
        std::size_t at = i + 1;
        int taken = 0;
        bool broken = false;
        for (; taken < lead.following && at < text.size(); ++taken, ++at) {
            const unsigned char next = static_cast<unsigned char>(text[at]);
            const unsigned char low = taken == 0 ? lead.low : 0x80;
            const unsigned char high = taken == 0 ? lead.high : 0xBF;
            if (next < low || next > high) {
                broken = true;
                break;
            }
        }
        if (broken || taken < lead.following) {
            // The sequence so far is replaced once; the byte that broke it starts afresh.
            put(kReplacement);
            i = at;
            continue;
        }
        put(text.substr(i, at - i));
        i = at;
    }
    put("\"");
}

void JsonLine::beginField(std::string_view key)
{
    put(length_ == 0 ? "{" : ",");
    putEscaped(key);
    put(":");
}

void JsonLine::addText(std::string_view key, std::string_view text)
{
    beginField(key);
    putEscaped(text);
}

void JsonLine::addBool(std::string_view key, bool flag)
{
    beginField(key);
    put(flag ? "true" : "false");
}

void JsonLine::addSigned(std::string_view key, std::int64_t number)
{
    beginField(key);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonLine::addUnsigned(std::string_view key, std::uint64_t number)
{
    beginField(key);
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonLine::addReal(std::string_view key, double number)
{
    beginField(key);
    // The shortest digits that read back as the same number, in plain notation with ".0" for a
    // whole one, as the JSON library writes the record's levels (0 to 1, four decimals).
    char digits[400];
    const auto end = std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed).ptr;
    std::string_view text(digits, static_cast<std::size_t>(end - digits));
    put(text);
    if (text.find('.') == std::string_view::npos)
        put(".0");
}

std::string_view JsonLine::text()
{
    if (length_ == 0)
        put("{");
    if (!overflowed_ && length_ < kCapacity) {
        bytes_[length_] = '}';
        return std::string_view(bytes_, length_ + 1);
    }
    overflowed_ = true;
    return std::string_view(bytes_, length_);
}
