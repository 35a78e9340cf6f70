#pragma once

#include <cstddef>
#include <cstdint>

// A TCP connection with every wait bounded, for short requests to a server on this machine.
// Addresses are IPv4 in host order. Between startSockets() and stopSockets() on Windows.

using TcpConnection = std::intptr_t;
constexpr TcpConnection kNoTcpConnection = -1;

enum class TcpResult {
    done,
    timedOut, ///< nothing within the time given
    failed,   ///< refused, reset, or any other error of the system's
};

/// Connects within `timeoutMs`; `connection` is kNoTcpConnection unless done.
TcpResult connectTcp(std::uint32_t address, std::uint16_t port, int timeoutMs,
                     TcpConnection& connection);

/// Sends all of `data` within `timeoutMs`.
TcpResult sendTcp(TcpConnection connection, const char* data, std::size_t size, int timeoutMs);

/// Waits at most `timeoutMs` for bytes and takes up to `capacity` of them; `received` is 0 when
/// the peer has closed its side.
TcpResult receiveTcp(TcpConnection connection, char* buffer, std::size_t capacity, int timeoutMs,
                     std::size_t& received);

void closeTcp(TcpConnection connection);
