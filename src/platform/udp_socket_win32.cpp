/*
 * Sends IPv4 UDP datagrams through Windows Sockets, which must be started before a socket is
 * opened and stopped once for each successful start. The caller owns the opened handle until it
 * closes it. A batch is a run of single sends in order.
 */
#include "platform/udp_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

sockaddr_in socketAddress(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    socketAddress.sin_addr.s_addr = htonl(address);
    return socketAddress;
}

} // namespace

bool startSockets()
{
    WSADATA winsock;
    return WSAStartup(MAKEWORD(2, 2), &winsock) == 0;
}

void stopSockets()
{
    WSACleanup();
}

UdpSocket openUdpSocket(bool)
{
    // Windows sockets are not inherited unless asked for.
    const SOCKET handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // SOCKET is unsigned, so a failure shows only by comparison with INVALID_SOCKET, not by a test
    // for a negative value.
    return handle == INVALID_SOCKET ? kNoUdpSocket : static_cast<UdpSocket>(handle);
}

void closeUdpSocket(UdpSocket socket)
{
    closesocket(static_cast<SOCKET>(socket));
}

bool sendDatagram(UdpSocket socket, std::uint32_t address, std::uint16_t port,
                  DatagramBytes datagram)
{
    const sockaddr_in to = socketAddress(address, port);
    return sendto(static_cast<SOCKET>(socket), reinterpret_cast<const char*>(datagram.data),
                  static_cast<int>(datagram.size), 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) != SOCKET_ERROR;
}

bool sendDatagrams(UdpSocket socket, std::uint32_t address, std::uint16_t port,
                   const DatagramBytes* datagrams, std::size_t count)
{
    // Ends at the first refusal: if the second of three fails, the first is already out and the
    // third is not tried. A count of 0 gives true.
    for (std::size_t i = 0; i < count; ++i)
        if (!sendDatagram(socket, address, port, datagrams[i]))
            return false;
    return true;
}
