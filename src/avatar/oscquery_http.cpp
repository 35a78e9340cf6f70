/*
 * Asks an OSCQuery server for one JSON document over a TCP connection and reads the answer as it
 * arrives. fetch connects, sends a GET and lets readAnswer pull the body through bodySource, which
 * drives the HTTP decoder with received bytes. One deadline covers all these steps.
 * readOscQueryResponse runs the same reading on a response already in memory, with no socket.
 */
#include "avatar/oscquery_http.h"

#include "avatar/http_response.h"
#include "osc/osc_destination.h"
#include "platform/tcp_connection.h"
#include "platform/udp_socket.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReceiveBytes = 16 * 1024;

const char* targetOf(OscQueryRequest request)
{
    switch (request) {
    case OscQueryRequest::hostInfo:
        return "/?HOST_INFO";
    case OscQueryRequest::avatarTree:
        return "/";
    case OscQueryRequest::avatarId:
        return "/avatar/change";
    }
    return "/";
}

/// Reads the JSON `request` asks for from `source` into `out`.
OscQueryRead readAnswer(OscQueryRequest request, const JsonSource& source, OscQueryAnswer& out)
{
    switch (request) {
    case OscQueryRequest::hostInfo:
        return readHostInfo(source, out.hostInfo);
    case OscQueryRequest::avatarTree:
        return readAvatarTree(source, out.tree);
    case OscQueryRequest::avatarId:
        return readAvatarId(source, out.avatarId);
    }
    return {};
}

/// A source of the body's bytes as `next` hands on the response's; `why` says why it broke off.
JsonSource bodySource(HttpResponseDecoder& decoder,
                      std::function<bool(std::string& bytes, std::string& why)> next,
                      std::string& why)
{
    return [&decoder, next = std::move(next), &why](std::string& piece) {
        piece.clear();
        std::string bytes;
        // Goes on while the bytes held only head or chunk lines, because an empty piece returned
        // with true tells the reader that the body is over.
        while (piece.empty() && decoder.phase != HttpResponseDecoder::Phase::complete) {
            if (!next(bytes, why))
                return false;
            const HttpProgress progress =
                bytes.empty() ? finishHttpResponse(decoder)
                              : decodeHttpResponse(decoder, bytes.data(), bytes.size(), piece);
            if (progress == HttpProgress::failed) {
                why = decoder.reason;
                return false;
            }
        }
        return true;
    };
}

int msLeft(Clock::time_point deadline)
{
    // A deadline already past gives 0 rather than a negative wait.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

std::string withinText()
{
    return std::to_string(kOscQueryRequestMs / 1000) + " s";
}

OscQueryRead fetch(OscQueryRequest request, const std::string& host, std::uint16_t port,
                   OscQueryAnswer& out)
{
    // Only a numeric IPv4 address gets through, so no name lookup can hold up the request beyond
    // its deadline.
    const std::optional<OscDestination> address =
        parseOscDestination(host + ":" + std::to_string(port));
    if (!address)
        return {false, "not an IPv4 address and port"};
    // Returning here skips stopSockets, which is paired with a successful start; from here on,
    // every path runs to the end of the function.
    if (!startSockets())
        return {false, "no sockets"};
    // Fixed once and shared by connecting, sending and each receive, so a server that trickles out
    // its answer cannot stretch the request.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kOscQueryRequestMs);
    // Set beforehand because closeTcp below is reached even when the connection was never made.
    TcpConnection connection = kNoTcpConnection;
    OscQueryRead read;
    const TcpResult connected = connectTcp(address->address, port, msLeft(deadline), connection);
    if (connected != TcpResult::done) {
        read.reason = connected == TcpResult::timedOut ? "no connection within " + withinText()
                                                       : "cannot connect";
    } else {
        // Connection: close asks for a single answer on this connection, which also suits a body
        // that ends only at the close.
        const std::string head = std::string("GET ") + targetOf(request) +
                                 " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                                 "\r\nAccept: application/json\r\nConnection: close\r\n\r\n";
        const TcpResult sent = sendTcp(connection, head.data(), head.size(), msLeft(deadline));
        if (sent != TcpResult::done) {
            read.reason = sent == TcpResult::timedOut
                              ? "no complete answer within " + withinText()
                              : "closed the connection before answering";
        } else {
            HttpResponseDecoder decoder;
            std::string why;
            std::vector<char> buffer(kReceiveBytes);
            const auto receive = [&](std::string& bytes, std::string& reason) {
                std::size_t got = 0;
                const TcpResult received =
                    receiveTcp(connection, buffer.data(), buffer.size(), msLeft(deadline), got);
                if (received == TcpResult::timedOut)
                    reason = "no complete answer within " + withinText();
                else if (received == TcpResult::failed)
                    reason = "the connection broke off";
                // A receive that is done with nothing got leaves bytes empty, which bodySource
                // passes on as the close.
                bytes.assign(buffer.data(), got);
                return received == TcpResult::done;
            };
            read = readAnswer(request, bodySource(decoder, receive, why), out);
            // A reason given by the JSON reading is kept; why fills in when there is none, such as
            // after a timeout or a bad HTTP head.
            if (!read.ok && read.reason.empty())
                read.reason = why;
        }
    }
    closeTcp(connection);
    stopSockets();
    return read;
}

} // namespace

std::optional<OscQueryService> parseOscQueryAddress(std::string_view text)
{
    const std::optional<OscDestination> parsed = parseOscDestination(text);
    if (!parsed)
        return std::nullopt;
    // The address is written back from its parsed form, and the first field stays empty because
    // the text holds only an address and a port.
    return OscQueryService{"", ipv4Text(parsed->address), parsed->port};
}

OscQueryRead fetchHostInfo(const std::string& host, std::uint16_t port, OscQueryHostInfo& out)
{
    OscQueryAnswer answer;
    const OscQueryRead read = fetch(OscQueryRequest::hostInfo, host, port, answer);
    // out is replaced even when the read failed, so callers must look at read.ok before using it.
    // The two fetches below do the same.
    out = answer.hostInfo;
    return read;
}

OscQueryRead fetchAvatarTree(const std::string& host, std::uint16_t port, OscQueryAvatarTree& out)
{
    OscQueryAnswer answer;
    const OscQueryRead read = fetch(OscQueryRequest::avatarTree, host, port, answer);
    out = std::move(answer.tree);
    return read;
}

OscQueryRead fetchAvatarId(const std::string& host, std::uint16_t port, std::string& id)
{
    OscQueryAnswer answer;
    const OscQueryRead read = fetch(OscQueryRequest::avatarId, host, port, answer);
    id = answer.avatarId;
    return read;
}

OscQueryRead readOscQueryResponse(OscQueryRequest request, std::string_view response,
                                  std::size_t pieceBytes, OscQueryAnswer& out)
{
    // Pieces of 0 bytes would look like the close at the very first read.
    if (pieceBytes == 0)
        pieceBytes = 1;
    HttpResponseDecoder decoder;
    std::string why;
    std::size_t at = 0;
    const auto next = [&](std::string& bytes, std::string&) {
        // A response of 10 bytes in pieces of 4 is handed on as 4, 4 and 2 bytes, then as an empty
        // piece. at never passes the response's size, so substr stays in range.
        bytes.assign(response.substr(at, pieceBytes)); // empty at the end: the close
        at += bytes.size();
        return true;
    };
    OscQueryRead read = readAnswer(request, bodySource(decoder, next, why), out);
    if (!read.ok && read.reason.empty())
        read.reason = why;
    return read;
}
