/*
 * Feeds hand-written HTTP answers to the response decoder and checks its verdict together with the
 * body it gathered or the reason it gave. A table drives most of this: each row goes through
 * decode(), which cuts the text into pieces, passes them to one decoder in order and reports the
 * close only if the answer is still open by then. Rows are repeated with different piece sizes,
 * because the result must not depend on where the network splits the bytes. The size limit on a
 * body that ends with the connection is tested separately, with one decoder and one body string
 * kept across the calls.
 */
#include "avatar/http_response.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What one run left behind. The body is filled in whatever the verdict, so an unfinished answer
// shows the bytes decoded so far.
struct Outcome {
    HttpProgress progress;
    std::string body;
    std::string reason;
};

/// Feeds `response` in pieces of `pieceBytes`, then the close when `closed`.
Outcome decode(const std::string& response, std::size_t pieceBytes, bool closed)
{
    // A fresh decoder for each run, since it carries its place in the answer from one call to the
    // next. pieceBytes must be above zero or the loop would not advance.
    HttpResponseDecoder decoder;
    Outcome outcome{HttpProgress::needMore, "", ""};
    // Stops at the first verdict. In "bytes past Content-Length ignored", pieces of 1 end after
    // "he", while a single piece hands over all of "hello" and the decoder itself has to leave
    // "llo" out.
    for (std::size_t at = 0; at < response.size() && outcome.progress == HttpProgress::needMore;
         at += pieceBytes)
        outcome.progress = decodeHttpResponse(decoder, response.data() + at,
                                              std::min(pieceBytes, response.size() - at),
                                              outcome.body);
    // An answer already complete or failed keeps its verdict. With an empty response the loop
    // never runs, so the close is the first thing the decoder hears of.
    if (closed && outcome.progress == HttpProgress::needMore)
        outcome.progress = finishHttpResponse(decoder);
    outcome.reason = decoder.reason;
    return outcome;
}

// Turns the verdict into a word so that a failed comparison prints something readable instead of a
// number.
const char* progressText(HttpProgress progress)
{
    switch (progress) {
    case HttpProgress::needMore:
        return "needMore";
    case HttpProgress::complete:
        return "complete";
    case HttpProgress::failed:
        return "failed";
    }
    return "?";
}

TEST(DecodeHttpResponse, ReadsEachKindOfBodyAndRefusesBadHeads)
{
    struct Case {
        const char* what;
        std::string response;
        bool closed;       ///< the server closes after the bytes
        HttpProgress progress;
        // Read according to progress: the reason when the row expects a failure, otherwise the
        // body, including the partial one of a needMore row.
        const char* bodyOrReason;
    };
    // Status line only, without the empty line that ends a head: rows append their headers and
    // that line themselves.
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // The size rows sit right at the limit: 8 MB is 8388608 bytes, hex 800000. A chunk of 800001
    // is one byte over, and so are 7FFFFF and 2 together. No data follows those last sizes, so the
    // refusal has to come from the size line alone.
    const Case cases[] = {
        {"Content-Length", ok + "Content-Length: 5\r\n\r\nhello", false, HttpProgress::complete,
         "hello"},
        {"bytes past Content-Length ignored", ok + "content-length:  2 \r\n\r\nhello", false,
         HttpProgress::complete, "he"},
        {"no body", ok + "Content-Length: 0\r\n\r\n", false, HttpProgress::complete, ""},
        {"chunked, extensions and trailers",
         ok + "Transfer-Encoding: Chunked\r\n\r\n3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nT: v\r\n\r\n",
         false, HttpProgress::complete, "abc0123456789"},
        {"chunked overrides a length",
         ok + "Content-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", false,
         HttpProgress::complete, "ab"},
        {"until the close", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n{\"a\":1}", true,
         HttpProgress::complete, "{\"a\":1}"},
        {"until the close, not yet", ok + "\r\nabc", false, HttpProgress::needMore, "abc"},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false,
         HttpProgress::complete, "ok"},
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 1\r\n\r\nx",
         false, HttpProgress::complete, "x"},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false,
         HttpProgress::failed, "HTTP status 404"},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, HttpProgress::failed,
         "HTTP status 204"},
        {"a status without a reason phrase", "HTTP/1.1 500\r\n\r\n", false, HttpProgress::failed,
         "HTTP status 500"},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, HttpProgress::failed,
         "bad HTTP: no status line"},
        {"not HTTP, known from its first byte", "\x16\x03\x01", false, HttpProgress::failed,
         "bad HTTP: no status line"},
        {"HTTP/2", "HTTP/2 200\r\n\r\n", false, HttpProgress::failed, "bad HTTP: no status line"},
        {"a status of two digits", "HTTP/1.1 20 OK\r\n\r\n", false, HttpProgress::failed,
         "bad HTTP: no status line"},
        {"a header without a colon", ok + "Content-Length 5\r\n\r\nhello", false,
         HttpProgress::failed, "bad HTTP: a header line without a name"},
        {"a folded header", ok + "X: a\r\n b\r\n\r\n", false, HttpProgress::failed,
         "bad HTTP: a header line without a name"},
        {"a length in hex", ok + "Content-Length: 0x5\r\n\r\nhello", false, HttpProgress::failed,
         "bad HTTP: a Content-Length that is not a number"},
        {"a negative length", ok + "Content-Length: -1\r\n\r\n", false, HttpProgress::failed,
         "bad HTTP: a Content-Length that is not a number"},
        {"two lengths", ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello", false,
         HttpProgress::failed, "bad HTTP: two different Content-Lengths"},
        {"the same length twice", ok + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nhi", false,
         HttpProgress::complete, "hi"},
        {"gzip", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n", false, HttpProgress::failed,
         "bad HTTP: a transfer coding other than chunked"},
        {"a length over 8 MB", ok + "Content-Length: 8388609\r\n\r\n", false,
         HttpProgress::failed, "answer larger than 8 MB"},
        {"a length of 8 MB", ok + "Content-Length: 8388608\r\n\r\n", false,
         HttpProgress::needMore, ""},
        {"a length past 64 bits", ok + "Content-Length: 99999999999999999999999\r\n\r\n", false,
         HttpProgress::failed, "answer larger than 8 MB"},
        {"a chunk over 8 MB", ok + "Transfer-Encoding: chunked\r\n\r\n800001\r\n", false,
         HttpProgress::failed, "answer larger than 8 MB"},
        {"chunks over 8 MB together",
         ok + "Transfer-Encoding: chunked\r\n\r\n7FFFFF\r\n" + std::string(0x7FFFFF, 'x') +
             "\r\n2\r\n",
         false, HttpProgress::failed, "answer larger than 8 MB"},
        {"a chunk size of hex digits that never ends",
         ok + "Transfer-Encoding: chunked\r\n\r\n" + std::string(40, '0') + "1\r\nx\r\n0\r\n\r\n",
         false, HttpProgress::complete, "x"},
        {"a chunk size that is not hex", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", false,
         HttpProgress::failed, "bad HTTP: a chunk without a size"},
        {"a chunk longer than its size",
         ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n", false,
         HttpProgress::failed, "bad HTTP: a chunk longer than its size"},
        {"a chunk line that never ends",
         ok + "Transfer-Encoding: chunked\r\n\r\n1" + std::string(2000, ' '), false,
         HttpProgress::failed, "bad HTTP: a chunk line longer than 1 KB"},
        {"a head over 16 KB", ok + "X: " + std::string(16 * 1024, 'y') + "\r\n\r\n", false,
         HttpProgress::failed, "bad HTTP: a head longer than 16 KB"},
        {"endless interim answers",
         [] {
             std::string many;
             // Each interim answer is 25 bytes, so this stops at 656 of them, 16400 bytes. Every
             // head is tiny by itself; the limit is reached only if they are counted together.
             while (many.size() <= 16 * 1024)
                 many += "HTTP/1.1 100 Continue\r\n\r\n";
             return many;
         }(),
         false, HttpProgress::failed, "bad HTTP: a head longer than 16 KB"},
        {"closed at once", "", true, HttpProgress::failed, "closed the connection before answering"},
        {"closed in the head", "HTTP/1.1 200", true, HttpProgress::failed,
         "closed the connection mid-answer"},
        {"closed short of the length", ok + "Content-Length: 10\r\n\r\nhello", true,
         HttpProgress::failed, "closed the connection mid-answer"},
        {"closed before the last chunk", ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n", true,
         HttpProgress::failed, "closed the connection mid-answer"},
    };
    for (const Case& c : cases) {
        // Pieces of 1 split every line ending and number, 7 cuts at shifting places, and size plus
        // one delivers everything in a single call.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.response.size() + 1}) {
            const Outcome outcome = decode(c.response, piece, c.closed);
            EXPECT_STREQ(progressText(outcome.progress), progressText(c.progress))
                << c.what << ", pieces of " << piece;
            // Chosen by the expected verdict, not the actual one, so a wrong verdict usually shows
            // up here as well.
            EXPECT_EQ(c.progress == HttpProgress::failed ? outcome.reason : outcome.body,
                      c.bodyOrReason)
                << c.what << ", pieces of " << piece;
            // Leaves the piece loop only; the next row still runs. The 16 KB rows stay below this
            // bound and get all three sizes.
            if (piece == 1 && c.response.size() > 100000)
                break; // the large ones once byte by byte is enough
        }
    }
}

TEST(DecodeHttpResponse, EndsABodyUntilTheCloseAt8MB)
{
    HttpResponseDecoder decoder;
    std::string body;
    // Neither a length nor chunked coding, so only the close can end this body.
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    ASSERT_EQ(decodeHttpResponse(decoder, head.data(), head.size(), body), HttpProgress::needMore);
    const std::string megabyte(1024 * 1024, 'x');
    // Eight pieces of 1048576 bytes make exactly 8388608. That is still allowed, and the decoder
    // keeps waiting because more bytes or the close may follow.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(decodeHttpResponse(decoder, megabyte.data(), megabyte.size(), body),
                  HttpProgress::needMore);
    // One byte past the limit fails at once, without waiting for the close.
    EXPECT_EQ(decodeHttpResponse(decoder, "y", 1, body), HttpProgress::failed);
    EXPECT_EQ(decoder.reason, "answer larger than 8 MB");
    // The byte that went over was not appended: the body stays at the limit.
    EXPECT_EQ(body.size(), kMostHttpBodyBytes);
}

} // namespace
