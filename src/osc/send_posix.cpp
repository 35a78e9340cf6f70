#include "osc/send_lost_mask.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

// POSIX sockets need no library start-up or clean-up around a send.

void sendLostMask(LostMask mask)
{
    const int socketHandle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socketHandle < 0) {
        // The same words as the Windows build, so one line means one thing on every platform.
        std::fputs("Winsock: Invalid socket.\n", stderr);
        std::fflush(stderr);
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
    sendto(socketHandle, datagram.data(), datagram.size(), 0,
           reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    close(socketHandle);
}
