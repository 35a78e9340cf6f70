#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

/// Lines waiting for a writer thread, in a ring of fixed size in which each line takes only its
/// own length, so that it stays a few pages however long the program runs. Constant-initialised:
/// its pages stay untouched zero pages until a line comes. The caller keeps it under a lock.
template <std::size_t kBytes, std::size_t kLines>
struct LineRing {
    static_assert(kBytes < UINT32_MAX, "offsets fit their fields");

    struct Line {
        /// The caller's own: the stream a line is for, the lines dropped just before it.
        std::uint32_t tag = 0;
        std::uint32_t start = 0;
        std::uint32_t length = 0;
    };

    char bytes[kBytes]{};
    Line lines[kLines]{};
    std::size_t headLine = 0;
    std::size_t lineCount = 0;
    std::size_t headByte = 0;
    std::size_t byteCount = 0;

    bool hasRoomFor(std::size_t length) const
    {
        return lineCount < kLines && byteCount + length <= kBytes;
    }

    /// False, with nothing queued, when it has no room for `text`.
    bool push(std::uint32_t tag, std::string_view text)
    {
        if (!hasRoomFor(text.size()))
            return false;
        const std::size_t start = (headByte + byteCount) % kBytes;
        const std::size_t first = std::min(text.size(), kBytes - start);
        std::memcpy(bytes + start, text.data(), first);
        std::memcpy(bytes, text.data() + first, text.size() - first);
        lines[(headLine + lineCount) % kLines] = {tag, static_cast<std::uint32_t>(start),
                                                  static_cast<std::uint32_t>(text.size())};
        ++lineCount;
        byteCount += text.size();
        return true;
    }

    /// The oldest line; it stays in the ring, and its bytes unchanged, until pop.
    const Line& front() const { return lines[headLine]; }

    /// A line's text in the one or two pieces the ring holds it in.
    std::string_view firstPiece(const Line& line) const
    {
        return {bytes + line.start, std::min<std::size_t>(line.length, kBytes - line.start)};
    }
    std::string_view secondPiece(const Line& line) const
    {
        return {bytes, line.length - firstPiece(line).size()};
    }

    void pop()
    {
        const Line& line = lines[headLine];
        headLine = (headLine + 1) % kLines;
        --lineCount;
        headByte = (headByte + line.length) % kBytes;
        byteCount -= line.length;
    }
};
