/*
 * Sends IPv4 UDP datagrams through the system's socket calls; starting and stopping have nothing
 * to do here. Each send builds its destination afresh through socketAddress, so nothing is kept
 * between calls but the descriptor, which the caller holds and closes. A batch goes out in one
 * sendmmsg, and its result tells only whether all of it was accepted.
 */
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// POSIX sockets need no library start-up or clean-up around a send.

namespace {

sockaddr_in socketAddress(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    // Host order 0x7F000001 becomes the bytes 127, 0, 0, 1 in memory, the order the network uses.
    socketAddress.sin_addr.s_addr = htonl(address);
    return socketAddress;
}

} // namespace

bool startSockets()
{
    return true;
}

void stopSockets() {}

UdpSocket openUdpSocket(bool closeOnExec)
{
    const int handle = socket(AF_INET, SOCK_DGRAM | (closeOnExec ? SOCK_CLOEXEC : 0), IPPROTO_UDP);
    return handle < 0 ? kNoUdpSocket : handle;
}

void closeUdpSocket(UdpSocket socket)
{
    close(static_cast<int>(socket));
}

bool sendDatagram(UdpSocket socket, std::uint32_t address, std::uint16_t port,
                  DatagramBytes datagram)
{
    const sockaddr_in to = socketAddress(address, port);
    return sendto(static_cast<int>(socket), datagram.data, datagram.size, 0,
                  reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(datagram.size);
}

bool sendDatagrams(UdpSocket socket, std::uint32_t address, std::uint16_t port,
                   const DatagramBytes* datagrams, std::size_t count)
{
    constexpr std::size_t kMostDatagrams = 16;
    if (count > kMostDatagrams)
        return false;
    sockaddr_in to = socketAddress(address, port);
    // The message headers point into this array and at `to`, so both must live until sendmmsg
    // returns.
    iovec pieces[kMostDatagrams]{};
    mmsghdr messages[kMostDatagrams]{};
    for (std::size_t i = 0; i < count; ++i) {
        pieces[i] = {const_cast<std::uint8_t*>(datagrams[i].data), datagrams[i].size};
        msghdr& header = messages[i].msg_hdr;
        header.msg_name = &to;
        header.msg_namelen = sizeof to;
        header.msg_iov = &pieces[i];
        header.msg_iovlen = 1;
    }
    // sendmmsg returns how many went out: 2 of 3 gives false although two have been sent, so
    // repeating the batch would send them twice.
    return sendmmsg(static_cast<int>(socket), messages, static_cast<unsigned>(count), 0) ==
           static_cast<int>(count);
}
