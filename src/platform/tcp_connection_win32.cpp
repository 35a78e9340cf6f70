/*
 * Gives Winsock sockets the same bounded connect, send and receive as a poll-based version would,
 * with select doing the waiting. Each operation sets one deadline, tries its call on the
 * non-blocking socket, and enters waitFor only after WSAEWOULDBLOCK or a send that took nothing.
 * The SOCKET travels inside TcpConnection and is the caller's to close once connectTcp returns
 * done.
 */
#include "platform/tcp_connection.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(int timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
}

/// Waits until the socket can be read (or written) or the deadline passes. select, not WSAPoll:
/// WSAPoll misses a refused connection on some Windows versions.
TcpResult waitFor(SOCKET handle, bool forWriting, Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0)
        return TcpResult::timedOut;
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(handle, &ready);
    FD_SET(handle, &failed);
    // Whole seconds and the rest in microseconds: 2500 ms becomes 2 and 500000. With 0 left,
    // select looks once and returns.
    timeval wait{static_cast<long>(left / 1000), static_cast<long>(left % 1000 * 1000)};
    // Winsock ignores the first argument. The third set matters for connecting, because a refused
    // connection is reported there and not as writable.
    const int count = select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr,
                             &failed, &wait);
    if (count == 0)
        return TcpResult::timedOut;
    // select rewrites the sets to hold only the sockets it reports, so membership afterwards means
    // an exceptional condition. It is tested before done, since both sets may name the socket.
    if (count < 0 || FD_ISSET(handle, &failed))
        return TcpResult::failed;
    return TcpResult::done;
}

} // namespace

TcpResult connectTcp(std::uint32_t address, std::uint16_t port, int timeoutMs,
                     TcpConnection& connection)
{
    connection = kNoTcpConnection;
    const auto deadline = deadlineAfter(timeoutMs);
    const SOCKET handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (handle == INVALID_SOCKET)
        return TcpResult::failed;
    // Without this, connect, send and recv could block past the deadline before waitFor is ever
    // reached.
    u_long nonBlocking = 1;
    ioctlsocket(handle, FIONBIO, &nonBlocking);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    if (connect(handle, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (WSAGetLastError() != WSAEWOULDBLOCK) {
            closesocket(handle);
            return TcpResult::failed;
        }
        const TcpResult waited = waitFor(handle, true, deadline);
        int error = 0;
        int size = sizeof error;
        // A refusal normally comes back from waitFor as failed; SO_ERROR covers an attempt that
        // ended with an error but looked writable.
        if (waited != TcpResult::done ||
            getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
            error != 0) {
            closesocket(handle);
            return waited == TcpResult::done ? TcpResult::failed : waited;
        }
    }
    connection = static_cast<TcpConnection>(handle);
    return TcpResult::done;
}

TcpResult sendTcp(TcpConnection connection, const char* data, std::size_t size, int timeoutMs)
{
    const SOCKET handle = static_cast<SOCKET>(connection);
    const auto deadline = deadlineAfter(timeoutMs);
    while (size > 0) {
        // send takes an int length, so large data goes in pieces: 150000 bytes are offered as
        // 65536, 65536 and 18928 when each is taken whole.
        const int piece = size > 65536 ? 65536 : static_cast<int>(size);
        const int sent = send(handle, data, piece, 0);
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK)
            return TcpResult::failed;
        const TcpResult waited = waitFor(handle, true, deadline);
        if (waited != TcpResult::done)
            return waited;
    }
    return TcpResult::done;
}

TcpResult receiveTcp(TcpConnection connection, char* buffer, std::size_t capacity, int timeoutMs,
                     std::size_t& received)
{
    const SOCKET handle = static_cast<SOCKET>(connection);
    const auto deadline = deadlineAfter(timeoutMs);
    received = 0;
    // The cap keeps the length within an int. A larger buffer is therefore not filled by one call,
    // and a caller wanting more must call again.
    const int most = capacity > 65536 ? 65536 : static_cast<int>(capacity);
    for (;;) {
        const int got = recv(handle, buffer, most, 0);
        if (got >= 0) {
            received = static_cast<std::size_t>(got);
            return TcpResult::done;
        }
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return TcpResult::failed;
        const TcpResult waited = waitFor(handle, false, deadline);
        if (waited != TcpResult::done)
            return waited;
    }
}

void closeTcp(TcpConnection connection)
{
    if (connection != kNoTcpConnection)
        closesocket(static_cast<SOCKET>(connection));
}
