/*
 * Does the multicast work on Winsock: adapters come from GetAdaptersAddresses, waiting is done
 * with select, and sockets are switched to non-blocking after they are opened. A caller waits with
 * waitForDatagram, then reads the socket at the returned index with receiveDatagram. Winsock must
 * already be started, since nothing here starts it. The caller owns each socket returned; one that
 * fails during its set-up is closed before kNoUdpSocket is given back.
 */
#include "platform/multicast_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstring>

namespace {

bool setOption(SOCKET handle, int level, int name, const void* value, int size)
{
    return setsockopt(handle, level, name, static_cast<const char*>(value), size) == 0;
}

// Winsock takes these options as a 32-bit value, the TTL and loop included, so one helper serves
// them all.
bool setDwordOption(SOCKET handle, int level, int name, DWORD value)
{
    return setOption(handle, level, name, &value, sizeof value);
}

SOCKET openSocket()
{
    const SOCKET handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (handle == INVALID_SOCKET)
        return handle;
    // Non-blocking mode is what lets receiveDatagram return at once when nothing is waiting, as
    // its recvfrom call passes no flag for that.
    u_long nonBlocking = 1;
    ioctlsocket(handle, FIONBIO, &nonBlocking);
    return handle;
}

} // namespace

std::vector<Ipv4Interface> listIpv4Interfaces()
{
    std::vector<Ipv4Interface> interfaces;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    // Starting from the overflow result lets the loop make its first call.
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // On overflow the call writes the size it needs into size, and the next turn grows the buffer
    // to that. Adapters can appear between two calls, so it may overflow again; after three tries
    // the list is given up as empty.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(
            AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return interfaces;
    // The adapters form a linked list inside buffer, with their addresses pointing into it as
    // well, so buffer must outlive both loops.
    for (const IP_ADAPTER_ADDRESSES* adapter =
             reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp)
            continue;
        // The flag belongs to the adapter, so all its addresses share the one answer.
        const bool multicast = (adapter->Flags & IP_ADAPTER_NO_MULTICAST) == 0;
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast;
             unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET)
                continue;
            sockaddr_in ipv4{};
            std::memcpy(&ipv4, address, sizeof ipv4);
            interfaces.push_back({ntohl(ipv4.sin_addr.s_addr), multicast});
        }
    }
    return interfaces;
}

UdpSocket openMulticastAsker()
{
    const SOCKET handle = openSocket();
    if (handle == INVALID_SOCKET)
        return kNoUdpSocket;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    // Port 0 asks the system for a free port. The options are tried only once bind has succeeded,
    // and any failure closes the socket.
    if (bind(handle, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
        !setDwordOption(handle, IPPROTO_IP, IP_MULTICAST_TTL, 255) ||
        !setDwordOption(handle, IPPROTO_IP, IP_MULTICAST_LOOP, 1)) {
        closesocket(handle);
        return kNoUdpSocket;
    }
    return static_cast<UdpSocket>(handle);
}

UdpSocket openMulticastListener(std::uint32_t group, std::uint16_t port,
                                const std::vector<std::uint32_t>& interfaces)
{
    const SOCKET handle = openSocket();
    if (handle == INVALID_SOCKET)
        return kNoUdpSocket;
    // Windows has no SO_REUSEPORT: SO_REUSEADDR alone shares the port.
    setDwordOption(handle, SOL_SOCKET, SO_REUSEADDR, 1);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    // The socket is bound to every local address, not to the group; which groups it hears is
    // settled by the joins below.
    if (bind(handle, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        closesocket(handle);
        return kNoUdpSocket;
    }
    for (const std::uint32_t interfaceAddress : interfaces) {
        ip_mreq membership{};
        membership.imr_multiaddr.s_addr = htonl(group);
        membership.imr_interface.s_addr = htonl(interfaceAddress);
        // The result is ignored so that one interface refusing the group does not cost the others.
        setOption(handle, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
    }
    return static_cast<UdpSocket>(handle);
}

bool sendMulticast(UdpSocket socket, std::uint32_t interfaceAddress, std::uint32_t group,
                   std::uint16_t port, DatagramBytes datagram)
{
    const SOCKET handle = static_cast<SOCKET>(socket);
    in_addr via{};
    via.s_addr = htonl(interfaceAddress);
    // The choice of interface stays with the socket, so it must precede each send. Without it the
    // datagram would leave by the interface set last, or by the system's default.
    if (!setOption(handle, IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via))
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(group);
    return sendto(handle, reinterpret_cast<const char*>(datagram.data),
                  static_cast<int>(datagram.size), 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<int>(datagram.size);
}

int waitForDatagram(const UdpSocket* sockets, std::size_t count, int timeoutMs)
{
    fd_set readable;
    FD_ZERO(&readable);
    // An fd_set holds at most FD_SETSIZE sockets, so the filling stops there.
    for (std::size_t i = 0; i < count && i < FD_SETSIZE; ++i)
        FD_SET(static_cast<SOCKET>(sockets[i]), &readable);
    if (timeoutMs < 0)
        timeoutMs = 0;
    // Splits milliseconds into seconds and microseconds: 1500 gives 1 and 500 * 1000 = 500000. A
    // negative timeout has become 0 by now, which makes select look once without waiting.
    timeval wait{timeoutMs / 1000, timeoutMs % 1000 * 1000};
    // Winsock ignores the first argument. An empty set is an error to select, so with no sockets
    // this returns -1 at once instead of waiting out the timeout.
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
        return -1;
    // select leaves only the ready sockets in the set; the first one found in the caller's order
    // is returned.
    for (std::size_t i = 0; i < count; ++i)
        if (FD_ISSET(static_cast<SOCKET>(sockets[i]), &readable))
            return static_cast<int>(i);
    return -1;
}

long receiveDatagram(UdpSocket socket, std::uint8_t* buffer, std::size_t capacity,
                     std::uint32_t& fromAddress)
{
    sockaddr_in from{};
    int fromSize = sizeof from;
    // A datagram too large for the buffer fails with WSAEMSGSIZE: dropped like any other.
    const int size = recvfrom(static_cast<SOCKET>(socket), reinterpret_cast<char*>(buffer),
                              static_cast<int>(capacity), 0, reinterpret_cast<sockaddr*>(&from),
                              &fromSize);
    if (size == SOCKET_ERROR)
        return -1;
    // Written only on success, so after -1 the caller's variable is as it was.
    fromAddress = ntohl(from.sin_addr.s_addr);
    return size;
}
