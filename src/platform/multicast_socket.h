#pragma once

#include "platform/udp_socket.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Multicast UDP for one-shot service searches: the interfaces, a socket to ask from and one to
// hear a group's answers on. Addresses are IPv4 in host order. Between startSockets() and
// stopSockets() on Windows.

struct Ipv4Interface {
    std::uint32_t address = 0;
    bool multicast = false; ///< up and able to send multicast
};

/// The IPv4 addresses of this machine's interfaces that are up, loopback included.
std::vector<Ipv4Interface> listIpv4Interfaces();

/// A socket on a port of its own (the system picks it) that sends multicast with the largest
/// TTL and hears its own multicast (the loop), so a responder on this machine hears it whichever
/// interface it joined; kNoUdpSocket when the system refuses.
UdpSocket openMulticastAsker();

/// A socket on `port` shared with any other program there (SO_REUSEADDR, SO_REUSEPORT where it
/// exists) that has joined `group` on each of `interfaces`; kNoUdpSocket when it cannot bind.
/// An interface that will not join is left out.
UdpSocket openMulticastListener(std::uint32_t group, std::uint16_t port,
                                const std::vector<std::uint32_t>& interfaces);

/// Sends one datagram to `group`:`port` out of the interface with address `interfaceAddress`.
bool sendMulticast(UdpSocket socket, std::uint32_t interfaceAddress, std::uint32_t group,
                   std::uint16_t port, DatagramBytes datagram);

/// The index in `sockets` of one that has a datagram waiting, or -1 when none has one within
/// `timeoutMs`.
int waitForDatagram(const UdpSocket* sockets, std::size_t count, int timeoutMs);

/// Takes one waiting datagram into `buffer`, without waiting: its size, or -1 when there was
/// none or it did not fit. `fromAddress` is its sender's address.
long receiveDatagram(UdpSocket socket, std::uint8_t* buffer, std::size_t capacity,
                     std::uint32_t& fromAddress);
