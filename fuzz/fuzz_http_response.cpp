// Any bytes as an OSCQuery server's HTTP response, in pieces whose size the first byte picks:
// the decoder's body never outgrows its input or bound, and each read takes it whole.

#include "avatar/http_response.h"
#include "avatar/oscquery_http.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Aborts instead of using assert, so the checks also hold in builds with NDEBUG.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // From 1 to 64 and never 0, which would keep the loop below from advancing: a first byte of 63
    // gives 64, and 64 gives 1 again.
    const std::size_t pieceBytes = 1 + data[0] % 64;
    const std::string_view response(reinterpret_cast<const char*>(data + 1), size - 1);

    HttpResponseDecoder decoder;
    std::string body;
    HttpProgress progress = HttpProgress::needMore;
    // Pieces are still fed after the decoder is done, to show that they change neither its result
    // nor the body.
    for (std::size_t at = 0; at < response.size(); at += pieceBytes) {
        const std::string_view piece = response.substr(at, pieceBytes);
        const HttpProgress before = progress;
        const std::size_t bodyBefore = body.size();
        progress = decodeHttpResponse(decoder, piece.data(), piece.size(), body);
        // The subtraction is unsigned, so a body that shrank would wrap to a huge number and fail
        // here too.
        check(body.size() - bodyBefore <= piece.size());
        if (before != HttpProgress::needMore)
            check(progress == before && body.size() == bodyBefore); // done stays done
    }
    // The input's end stands for the closed connection, after which the decoder has to decide.
    if (progress == HttpProgress::needMore)
        progress = finishHttpResponse(decoder);
    check(progress != HttpProgress::needMore);
    check(body.size() <= response.size() && body.size() <= kMostHttpBodyBytes);
    check((progress == HttpProgress::failed) == !decoder.reason.empty());
    check(decoder.line.size() <= kMostHttpHeadBytes);

    for (const OscQueryRequest request :
         {OscQueryRequest::hostInfo, OscQueryRequest::avatarTree, OscQueryRequest::avatarId}) {
        OscQueryAnswer answer;
        const OscQueryRead read = readOscQueryResponse(request, response, pieceBytes, answer);
        check(read.ok == read.reason.empty());
        // Holds one way only: a complete response may still be refused for what its body says.
        if (read.ok)
            check(progress == HttpProgress::complete);
    }
    return 0;
}
