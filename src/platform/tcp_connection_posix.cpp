/*
 * Bounds connect, send and receive on IPv4 sockets by keeping the sockets non-blocking and doing
 * the waiting in poll. Each operation fixes one deadline at its start, tries the system call
 * first, and goes to waitFor only when the call cannot finish yet. A TcpConnection is the socket's
 * descriptor, which the caller owns from a successful connectTcp until closeTcp.
 */
#include "platform/tcp_connection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

/// Waits until `events` can be done on the socket or the deadline passes; signals only shorten
/// a wait of poll's, so it is taken again for the time left.
TcpResult waitFor(int handle, short events, Clock::time_point deadline)
{
    for (;;) {
        // The count is cut toward zero: 0.4 ms past the deadline gives 0, one last look without
        // waiting, while 1.5 ms past gives -1 and times out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0)
            return TcpResult::timedOut;
        pollfd wait{handle, events, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left));
        // Errors and hang-ups also make poll return above 0, so done means only that the next call
        // will not block; the callers get the failure from SO_ERROR, send or recv.
        if (ready > 0)
            return TcpResult::done;
        if (ready == 0)
            return TcpResult::timedOut;
        if (errno != EINTR)
            return TcpResult::failed;
    }
}

// A negative timeout counts as 0, and the steady clock keeps the deadline in place when the
// system's time is changed.
Clock::time_point deadlineAfter(int timeoutMs)
{
    return Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
}

} // namespace

TcpResult connectTcp(std::uint32_t address, std::uint16_t port, int timeoutMs,
                     TcpConnection& connection)
{
    connection = kNoTcpConnection;
    const auto deadline = deadlineAfter(timeoutMs);
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (handle < 0)
        return TcpResult::failed;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    if (connect(handle, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        // Interrupted, a connect on a non-blocking socket goes on as if it were in progress.
        if (errno != EINPROGRESS && errno != EINTR) {
            close(handle);
            return TcpResult::failed;
        }
        const TcpResult waited = waitFor(handle, POLLOUT, deadline);
        int error = 0;
        socklen_t size = sizeof error;
        // Writable tells that the attempt is over, not that it succeeded; SO_ERROR holds the
        // outcome, 0 when connected.
        if (waited != TcpResult::done ||
            getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            close(handle);
            return waited == TcpResult::done ? TcpResult::failed : waited;
        }
    }
    connection = handle;
    return TcpResult::done;
}

TcpResult sendTcp(TcpConnection connection, const char* data, std::size_t size, int timeoutMs)
{
    const int handle = static_cast<int>(connection);
    const auto deadline = deadlineAfter(timeoutMs);
    while (size > 0) {
        // MSG_NOSIGNAL: a peer gone away is an error here, not a SIGPIPE for the program.
        const ssize_t sent = send(handle, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return TcpResult::failed;
        // The deadline is not renewed after a partial send, so the waits for all the pieces share
        // one timeout.
        const TcpResult waited = waitFor(handle, POLLOUT, deadline);
        if (waited != TcpResult::done)
            return waited;
    }
    return TcpResult::done;
}

TcpResult receiveTcp(TcpConnection connection, char* buffer, std::size_t capacity, int timeoutMs,
                     std::size_t& received)
{
    const int handle = static_cast<int>(connection);
    const auto deadline = deadlineAfter(timeoutMs);
    received = 0;
    for (;;) {
        const ssize_t got = recv(handle, buffer, capacity, 0);
        // 0 is the peer's end of stream and returns at once as done, with nothing received.
        if (got >= 0) {
            received = static_cast<std::size_t>(got);
            return TcpResult::done;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return TcpResult::failed;
        const TcpResult waited = waitFor(handle, POLLIN, deadline);
        if (waited != TcpResult::done)
            return waited;
    }
}

void closeTcp(TcpConnection connection)
{
    if (connection != kNoTcpConnection)
        close(static_cast<int>(connection));
}
