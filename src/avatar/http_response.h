#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An HTTP/1.x response read as it arrives, piece by piece, from a server we do not trust: the
// head (at most kMostHttpHeadBytes), then a body of Content-Length bytes, in chunks, or up to
// the close of the connection, at most kMostHttpBodyBytes in all. Any status but 200 is a
// failure; interim 1xx answers are passed over.

constexpr std::size_t kMostHttpHeadBytes = 16 * 1024;
constexpr std::size_t kMostHttpBodyBytes = 8 * 1024 * 1024;

enum class HttpProgress { needMore, complete, failed };

/// The state of one response's reading; start with a value-initialised one.
struct HttpResponseDecoder {
    enum class Phase {
        head,
        lengthBody,
        chunkSize,
        chunkData,
        chunkDataEnd,
        trailers,
        closeBody,
        complete,
        failed,
    };
    Phase phase = Phase::head;
    std::string line;                 ///< the head, or the chunk line or trailer, read so far
    std::size_t headBytes = 0;        ///< of every head, interim ones too
    std::size_t trailerBytes = 0;
    std::uint64_t left = 0;           ///< of the body (Content-Length) or of the chunk
    std::size_t bodyBytes = 0;
    bool sawBytes = false;
    int status = 0;
    std::string reason;               ///< why it failed, in a few words
};

/// Takes the next `size` bytes of the response and appends what they hold of the body to
/// `body` (never more than `size` bytes). Bytes after a complete response are ignored.
HttpProgress decodeHttpResponse(HttpResponseDecoder& decoder, const char* data, std::size_t size,
                                std::string& body);

/// The server closed the connection: complete when the body ends there, failed otherwise.
HttpProgress finishHttpResponse(HttpResponseDecoder& decoder);
