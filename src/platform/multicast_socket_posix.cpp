/*
 * Lists the machine's IPv4 interfaces and runs UDP multicast sockets on getifaddrs, setsockopt and
 * poll. The listed addresses can serve as the interfaces to join in openMulticastListener and to
 * send from in sendMulticast; answers are then taken by waitForDatagram followed by
 * receiveDatagram. Sockets are opened non-blocking, so the pause for an answer is in poll alone.
 * Addresses and ports are swapped to network order just where a system structure is filled, and no
 * state is kept between calls.
 */
#include "platform/multicast_socket.h"

#include <arpa/inet.h>
#include <cstring>
#include <cerrno>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool setOption(int handle, int level, int name, const void* value, socklen_t size)
{
    return setsockopt(handle, level, name, value, size) == 0;
}

bool setIntOption(int handle, int level, int name, int value)
{
    return setOption(handle, level, name, &value, sizeof value);
}

// Some POSIX systems take the multicast TTL and loop options only as a single byte, so these do
// not go through setIntOption.
bool setByteOption(int handle, int level, int name, unsigned char value)
{
    return setOption(handle, level, name, &value, sizeof value);
}

// SOCK_CLOEXEC keeps the socket from leaking into a program started with exec.
int openSocket()
{
    return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
}

} // namespace

std::vector<Ipv4Interface> listIpv4Interfaces()
{
    std::vector<Ipv4Interface> interfaces;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return interfaces;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An entry can have no address at all, so the null check must come before the family is
        // read. An interface with two IPv4 addresses has two entries and gives two results.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
            continue;
        sockaddr_in address{};
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        interfaces.push_back({ntohl(address.sin_addr.s_addr), (entry->ifa_flags & IFF_MULTICAST) != 0});
    }
    freeifaddrs(list);
    return interfaces;
}

UdpSocket openMulticastAsker()
{
    const int handle = openSocket();
    if (handle < 0)
        return kNoUdpSocket;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    // The port left at 0 makes the system pick a free one. If any of the three steps fails, the
    // socket is closed here, since the caller gets no handle to close.
    if (bind(handle, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
        !setByteOption(handle, IPPROTO_IP, IP_MULTICAST_TTL, 255) ||
        !setByteOption(handle, IPPROTO_IP, IP_MULTICAST_LOOP, 1)) {
        close(handle);
        return kNoUdpSocket;
    }
    return handle;
}

UdpSocket openMulticastListener(std::uint32_t group, std::uint16_t port,
                                const std::vector<std::uint32_t>& interfaces)
{
    const int handle = openSocket();
    if (handle < 0)
        return kNoUdpSocket;
    // Sharing must be asked for before bind to have an effect. The result is not checked: if the
    // port cannot be had, bind reports it.
    setIntOption(handle, SOL_SOCKET, SO_REUSEADDR, 1);
#ifdef SO_REUSEPORT
    setIntOption(handle, SOL_SOCKET, SO_REUSEPORT, 1);
#endif
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    if (bind(handle, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        close(handle);
        return kNoUdpSocket;
    }
    for (const std::uint32_t interfaceAddress : interfaces) {
        ip_mreq membership{};
        membership.imr_multiaddr.s_addr = htonl(group);
        membership.imr_interface.s_addr = htonl(interfaceAddress);
        // A failed join is passed over, so the socket is returned even when no interface joined.
        setOption(handle, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
    }
    return handle;
}

bool sendMulticast(UdpSocket socket, std::uint32_t interfaceAddress, std::uint32_t group,
                   std::uint16_t port, DatagramBytes datagram)
{
    const int handle = static_cast<int>(socket);
    in_addr via{};
    via.s_addr = htonl(interfaceAddress);
    // The outgoing interface is a setting of the socket that lasts until changed, so it is set
    // anew before each send; one asker can then serve several interfaces in turn.
    if (!setOption(handle, IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via))
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(group);
    return sendto(handle, datagram.data, datagram.size, 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(datagram.size);
}

int waitForDatagram(const UdpSocket* sockets, std::size_t count, int timeoutMs)
{
    constexpr std::size_t kMostSockets = 8;
    pollfd waits[kMostSockets]{};
    // Sockets after the eighth are not watched, which keeps the array on the stack at a fixed
    // size.
    if (count > kMostSockets)
        count = kMostSockets;
    for (std::size_t i = 0; i < count; ++i)
        waits[i] = {static_cast<int>(sockets[i]), POLLIN, 0};
    const int ready = poll(waits, count, timeoutMs < 0 ? 0 : timeoutMs);
    if (ready <= 0)
        return -1; // a signal counts as nothing waiting: the caller looks at its clock again
    // When several are ready the lowest index wins. POLLERR counts as ready too, so that the
    // following receive collects the pending error; otherwise poll would keep returning at once
    // for it.
    for (std::size_t i = 0; i < count; ++i)
        if (waits[i].revents & (POLLIN | POLLERR))
            return static_cast<int>(i);
    return -1;
}

long receiveDatagram(UdpSocket socket, std::uint8_t* buffer, std::size_t capacity,
                     std::uint32_t& fromAddress)
{
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    // With MSG_TRUNC the datagram's full length is returned even when it was cut to fit: 2000
    // bytes arriving in a 1500-byte buffer give 2000, which the check below turns into -1. That
    // datagram is used up all the same.
    const ssize_t size = recvfrom(static_cast<int>(socket), buffer, capacity, MSG_DONTWAIT | MSG_TRUNC,
                                  reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (size < 0 || static_cast<std::size_t>(size) > capacity)
        return -1;
    fromAddress = ntohl(from.sin_addr.s_addr);
    return static_cast<long>(size);
}
