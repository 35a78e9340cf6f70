/*
 * Decodes an HTTP/1.x response by a state machine that can stop and go on at any byte.
 * decodeHttpResponse collects the head in decoder.line; takeHead then picks the phase for the
 * body: counted, chunked or up to the close. Body bytes pass through takeBody, which holds them to
 * one total bound, while chunk size lines and trailers are collected in decoder.line again. When
 * the connection closes, finishHttpResponse decides whether the response had ended. The phases
 * complete and failed are final: further bytes change neither.
 */
#include "avatar/http_response.h"

#include <algorithm>
#include <string_view>

namespace {

using Phase = HttpResponseDecoder::Phase;

constexpr std::size_t kMostChunkLineBytes = 1024;

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsWithoutCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// Also drops a trailing CR, so a value or chunk size can be cut from a line whose end was not
// fully stripped.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Every failure goes through here, so the phase, the reason and the returned progress agree.
// Clearing the line means no view into it may be used after this call.
HttpProgress fail(HttpResponseDecoder& decoder, std::string reason)
{
    decoder.phase = Phase::failed;
    decoder.reason = std::move(reason);
    decoder.line.clear();
    return HttpProgress::failed;
}

HttpProgress tooLarge(HttpResponseDecoder& decoder)
{
    return fail(decoder, "answer larger than " + std::to_string(kMostHttpBodyBytes >> 20) + " MB");
}

/// The next line of `head` (without its CR LF or bare LF), or false at its end.
bool nextLine(std::string_view& head, std::string_view& line)
{
    if (head.empty())
        return false;
    // Without a line feed, find gives npos: substr then takes the rest as the line, and head
    // becomes empty, so the next call returns false.
    const std::size_t end = head.find('\n');
    line = head.substr(0, end);
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

/// Reads a complete head (ending in an empty line) and sets up the body's reading.
HttpProgress takeHead(HttpResponseDecoder& decoder, std::string_view head)
{
    std::string_view line;
    nextLine(head, line);
    // "HTTP/1.1 200 OK": the version, a space, three digits, then a space or the end.
    if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || line[7] < '0' || line[7] > '9' ||
        line[8] != ' ' || (line.size() > 12 && line[12] != ' '))
        return fail(decoder, "bad HTTP: no status line");
    int status = 0;
    for (std::size_t i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return fail(decoder, "bad HTTP: no status line");
        status = status * 10 + (line[i] - '0');
    }
    decoder.status = status;
    // 101 is left out because it ends HTTP on the connection and no further answer follows; it
    // fails below as a status other than 200.
    if (status >= 100 && status < 200 && status != 101) {
        // The phase stays at head and headBytes keeps its count, so a long run of interim answers
        // still meets the head bound.
        decoder.line.clear(); // an interim answer: the real one follows
        return HttpProgress::needMore;
    }
    if (status != 200)
        return fail(decoder, "HTTP status " + std::to_string(status));

    bool chunked = false;
    bool hasLength = false;
    std::uint64_t length = 0;
    while (nextLine(head, line) && !line.empty()) {
        const std::size_t colon = line.find(':');
        // A line starting with a space or tab would continue the header before it; such folded
        // headers are refused rather than joined.
        if (colon == std::string_view::npos || colon == 0 || line[0] == ' ' || line[0] == '\t')
            return fail(decoder, "bad HTTP: a header line without a name");
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (equalsWithoutCase(name, "Transfer-Encoding")) {
            if (!equalsWithoutCase(value, "chunked"))
                return fail(decoder, "bad HTTP: a transfer coding other than chunked");
            chunked = true;
        } else if (equalsWithoutCase(name, "Content-Length")) {
            if (value.empty())
                return fail(decoder, "bad HTTP: a Content-Length that is not a number");
            std::uint64_t number = 0;
            for (const char c : value) {
                if (c < '0' || c > '9')
                    return fail(decoder, "bad HTTP: a Content-Length that is not a number");
                number = number * 10 + static_cast<std::uint64_t>(c - '0');
                // Checking after each digit keeps the number far from overflow however many digits
                // come: it is at most 8388608 before the next one is added. 8388609 is already too
                // large.
                if (number > kMostHttpBodyBytes)
                    return tooLarge(decoder);
            }
            // A repeated Content-Length is accepted when its value is the same, since differing
            // ones would leave the body's end unclear.
            if (hasLength && number != length)
                return fail(decoder, "bad HTTP: two different Content-Lengths");
            hasLength = true;
            length = number;
        }
    }
    decoder.line.clear();
    // A transfer coding overrides a length, as HTTP/1.1 has it.
    if (chunked)
        decoder.phase = Phase::chunkSize;
    else if (hasLength) {
        // A length of 0 completes at once. Waiting in lengthBody for a byte that need not come
        // would turn the close of the connection into a failure.
        decoder.left = length;
        decoder.phase = length == 0 ? Phase::complete : Phase::lengthBody;
    } else
        decoder.phase = Phase::closeBody;
    return decoder.phase == Phase::complete ? HttpProgress::complete : HttpProgress::needMore;
}

/// Appends body bytes, failing past the bound.
bool takeBody(HttpResponseDecoder& decoder, const char* data, std::size_t size, std::string& body)
{
    // bodyBytes never passes the bound, so the subtraction cannot wrap. Comparing with the room
    // left refuses the piece before anything of it is appended.
    if (size > kMostHttpBodyBytes - decoder.bodyBytes) {
        tooLarge(decoder);
        return false;
    }
    decoder.bodyBytes += size;
    body.append(data, size);
    return true;
}

/// Reads a chunk's size line: hex digits, then anything after ';' (extensions, ignored).
HttpProgress takeChunkSize(HttpResponseDecoder& decoder, std::string_view line)
{
    const std::size_t extension = line.find(';');
    const std::string_view digits = trimmed(line.substr(0, extension));
    if (digits.empty())
        return fail(decoder, "bad HTTP: a chunk without a size");
    std::uint64_t size = 0;
    for (const char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f')
            digit = lowerAscii(c) - 'a' + 10;
        else
            return fail(decoder, "bad HTTP: a chunk without a size");
        size = size * 16 + static_cast<std::uint64_t>(digit);
        // The announced size is held against the room left in the whole body, so an oversized
        // chunk fails before its data arrives, and the number cannot overflow.
        if (size > kMostHttpBodyBytes - decoder.bodyBytes)
            return tooLarge(decoder);
    }
    decoder.left = size;
    decoder.phase = size == 0 ? Phase::trailers : Phase::chunkData;
    return HttpProgress::needMore;
}

} // namespace

// A chunked body 5, hello, 0 and an empty line goes through chunkSize (left = 5), chunkData,
// chunkDataEnd, chunkSize (0), trailers and complete. Pieces may be cut anywhere, since whatever
// is half read stays in the decoder between calls.
HttpProgress decodeHttpResponse(HttpResponseDecoder& decoder, const char* data, std::size_t size,
                                std::string& body)
{
    if (size > 0)
        decoder.sawBytes = true;
    std::size_t at = 0;
    while (at < size) {
        switch (decoder.phase) {
        case Phase::complete:
            return HttpProgress::complete;
        case Phase::failed:
            return HttpProgress::failed;
        case Phase::head: {
            // Byte by byte up to the empty line, so the bound holds whatever the pieces are.
            const char c = data[at++];
            if (++decoder.headBytes > kMostHttpHeadBytes)
                return fail(decoder, "bad HTTP: a head longer than " +
                                         std::to_string(kMostHttpHeadBytes / 1024) + " KB");
            decoder.line.push_back(c);
            const std::string& head = decoder.line;
            // Something other than HTTP shows in its first bytes: no need to wait for more.
            constexpr std::string_view kVersion = "HTTP/1.";
            // While the head has up to seven bytes, it must equal the start of the version text;
            // an answer beginning with < fails on its first byte.
            if (head.size() <= kVersion.size() && kVersion.substr(0, head.size()) != head)
                return fail(decoder, "bad HTTP: no status line");
            // The head ends at LF LF or LF CR LF, so lines ended by a bare LF are accepted as
            // well.
            if (c == '\n' && head.size() >= 2 &&
                (head[head.size() - 2] == '\n' ||
                 (head.size() >= 3 && head[head.size() - 2] == '\r' &&
                  head[head.size() - 3] == '\n'))) {
                // The text is moved out first because takeHead clears decoder.line while its views
                // still point into the head.
                const std::string complete = std::move(decoder.line);
                if (takeHead(decoder, complete) == HttpProgress::failed)
                    return HttpProgress::failed;
            }
            break;
        }
        case Phase::lengthBody:
        case Phase::chunkData: {
            // Takes no more than the body or chunk has left, so the bytes after it stay in data
            // for the next phase.
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(decoder.left, size - at));
            if (!takeBody(decoder, data + at, take, body))
                return HttpProgress::failed;
            at += take;
            decoder.left -= take;
            if (decoder.left == 0)
                decoder.phase =
                    decoder.phase == Phase::lengthBody ? Phase::complete : Phase::chunkDataEnd;
            break;
        }
        case Phase::closeBody:
            if (!takeBody(decoder, data + at, size - at, body))
                return HttpProgress::failed;
            at = size;
            break;
        case Phase::chunkDataEnd:
        case Phase::chunkSize:
        case Phase::trailers: {
            const char c = data[at++];
            // The line limit below holds for one trailer only; this count bounds them all
            // together.
            if (decoder.phase == Phase::trailers && ++decoder.trailerBytes > kMostHttpHeadBytes)
                return fail(decoder, "bad HTTP: trailers longer than " +
                                         std::to_string(kMostHttpHeadBytes / 1024) + " KB");
            if (c != '\n') {
                if (decoder.line.size() >= kMostChunkLineBytes)
                    return fail(decoder, "bad HTTP: a chunk line longer than 1 KB");
                decoder.line.push_back(c);
                break;
            }
            std::string_view line = decoder.line;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // Only a line end may follow a chunk's data. Any other byte before it means that the
            // announced size and the data disagree.
            if (decoder.phase == Phase::chunkDataEnd) {
                if (!line.empty())
                    return fail(decoder, "bad HTTP: a chunk longer than its size");
                decoder.phase = Phase::chunkSize;
            } else if (decoder.phase == Phase::chunkSize) {
                if (takeChunkSize(decoder, line) == HttpProgress::failed)
                    return HttpProgress::failed;
            } else if (line.empty())
                decoder.phase = Phase::complete;
            // Trailer lines are dropped here unread. The clearing comes last because line is a
            // view into decoder.line.
            decoder.line.clear();
            break;
        }
        }
    }
    // The last byte of data may have ended the response, and then the loop stops before its
    // complete case is reached.
    if (decoder.phase == Phase::complete)
        return HttpProgress::complete;
    return decoder.phase == Phase::failed ? HttpProgress::failed : HttpProgress::needMore;
}

HttpProgress finishHttpResponse(HttpResponseDecoder& decoder)
{
    switch (decoder.phase) {
    case Phase::complete:
        return HttpProgress::complete;
    case Phase::failed:
        return HttpProgress::failed;
    // Without a length or chunks, the close is what marks the body's end, so here it is a success.
    case Phase::closeBody:
        decoder.phase = Phase::complete;
        return HttpProgress::complete;
    case Phase::head:
        // Separates a server that closed without a word from one that broke off within the head,
        // which gets the mid-answer reason below.
        if (!decoder.sawBytes)
            return fail(decoder, "closed the connection before answering");
        [[fallthrough]];
    default:
        return fail(decoder, "closed the connection mid-answer");
    }
}
