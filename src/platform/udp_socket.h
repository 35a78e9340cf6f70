#pragma once

#include <cstddef>
#include <cstdint>

// UDP sending, as thin as the system's own calls. Addresses are IPv4 in host order.

using UdpSocket = std::intptr_t;
constexpr UdpSocket kNoUdpSocket = -1;

/// Starts the system's sockets for one use (Windows Sockets counts starts and stops); false when
/// they will not start. Always true where sockets need no start.
bool startSockets();
void stopSockets();

/// A UDP socket, or kNoUdpSocket. `closeOnExec` keeps it from a program this one starts.
UdpSocket openUdpSocket(bool closeOnExec);
void closeUdpSocket(UdpSocket socket);

struct DatagramBytes {
    const std::uint8_t* data;
    std::size_t size;
};

/// Sends one datagram; false when the system refused it. Async-signal-safe.
bool sendDatagram(UdpSocket socket, std::uint32_t address, std::uint16_t port,
                  DatagramBytes datagram);

/// Sends `count` datagrams (at most 16) in order, in one system call where the system has one;
/// false unless every one was accepted.
bool sendDatagrams(UdpSocket socket, std::uint32_t address, std::uint16_t port,
                   const DatagramBytes* datagrams, std::size_t count);
