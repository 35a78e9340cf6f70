#include "osc/send_lost_mask.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>

// Windows Sockets must be started before and cleaned up after every use; doing both around each
// send keeps the socket's whole life inside this one call, as on POSIX.

void sendLostMask(LostMask mask)
{
    WSADATA winsock;
    if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) {
        std::fputs("Winsock: Startup error.\n", stderr);
        std::fflush(stderr);
        return;
    }

    const SOCKET socketHandle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socketHandle == INVALID_SOCKET) {
        std::fputs("Winsock: Invalid socket.\n", stderr);
        std::fflush(stderr);
        WSACleanup();
        return;
    }

    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(kDestinationPort);
    inet_pton(AF_INET, kDestinationAddress, &destination.sin_addr);

    LostMaskDatagram datagram;
    encodeLostMask(mask, datagram);

    // UDP promises no delivery, so a failed send is not worth a message: the next cycle
    // sends the current mask anyway.
    sendto(socketHandle, reinterpret_cast<const char*>(datagram.data()),
           static_cast<int>(datagram.size()), 0,
           reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    closesocket(socketHandle);
    WSACleanup();
}
