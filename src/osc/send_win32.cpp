#include "osc/send_lost_mask.h"
#include "osc/slot_params_datagram.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>

// Windows Sockets must be started before and cleaned up after every use; doing both around each
// send keeps the socket's whole life inside this one call, as on POSIX.

namespace {

sockaddr_in destination()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kDestinationPort);
    inet_pton(AF_INET, kDestinationAddress, &address.sin_addr);
    return address;
}

/// Starts Windows Sockets and opens a UDP socket, reporting either failure on standard error;
/// INVALID_SOCKET (with Windows Sockets cleaned up again) when there is none.
SOCKET openReportedSocket()
{
    WSADATA winsock;
    if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) {
        std::fputs("Winsock: Startup error.\n", stderr);
        std::fflush(stderr);
        return INVALID_SOCKET;
    }
    const SOCKET socketHandle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socketHandle == INVALID_SOCKET) {
        std::fputs("Winsock: Invalid socket.\n", stderr);
        std::fflush(stderr);
        WSACleanup();
    }
    return socketHandle;
}

} // namespace

void sendLostMask(LostMask mask)
{
    const SOCKET socketHandle = openReportedSocket();
    if (socketHandle == INVALID_SOCKET)
        return;

    const sockaddr_in address = destination();

    LostMaskDatagram datagram;
    encodeLostMask(mask, datagram);

    // UDP promises no delivery, so a failed send is not worth a message: the next cycle
    // sends the current mask anyway.
    sendto(socketHandle, reinterpret_cast<const char*>(datagram.data()),
           static_cast<int>(datagram.size()), 0, reinterpret_cast<const sockaddr*>(&address),
           sizeof address);
    closesocket(socketHandle);
    WSACleanup();
}

namespace {

// The slot parameters' socket is kept for the run, and Windows Sockets started for as long as
// it is open.
SlotParamDatagrams gSlotParamDatagrams;
bool gSlotParamsBuilt = false;
SOCKET gSlotParamSocket = INVALID_SOCKET;

// What an end from another thread sends, ready before any handler is installed.
LostMaskDatagram gZeroDatagram;
SlotParamDatagrams gFalseSlotParams;

void closeSlotParamSocket()
{
    closesocket(gSlotParamSocket);
    gSlotParamSocket = INVALID_SOCKET;
    WSACleanup();
}

} // namespace

void sendSlotParams(LostMask mask)
{
    if (!gSlotParamsBuilt) {
        buildSlotParamDatagrams(gSlotParamDatagrams);
        gSlotParamsBuilt = true;
    }
    if (gSlotParamSocket == INVALID_SOCKET) {
        gSlotParamSocket = openReportedSocket();
        if (gSlotParamSocket == INVALID_SOCKET)
            return;
    }

    setSlotParamValues(mask, gSlotParamDatagrams);
    const sockaddr_in address = destination();
    for (const SlotParamDatagram& datagram : gSlotParamDatagrams) {
        // A socket that failed once is not trusted again; the rest of this cycle's values are
        // dropped and the next cycle sends fresh ones on a new socket.
        if (sendto(gSlotParamSocket, reinterpret_cast<const char*>(datagram.bytes.data()),
                   static_cast<int>(datagram.size), 0,
                   reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR) {
            closeSlotParamSocket();
            return;
        }
    }
}

void prepareEndDatagrams()
{
    encodeLostMask(0, gZeroDatagram);
    buildSlotParamDatagrams(gFalseSlotParams);
}

void sendEndDatagramsAtOnce(bool slotParams)
{
    WSADATA winsock;
    if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0)
        return;
    const SOCKET socketHandle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socketHandle != INVALID_SOCKET) {
        const sockaddr_in address = destination();
        const auto* to = reinterpret_cast<const sockaddr*>(&address);
        sendto(socketHandle, reinterpret_cast<const char*>(gZeroDatagram.data()),
               static_cast<int>(gZeroDatagram.size()), 0, to, sizeof address);
        if (slotParams) {
            for (const SlotParamDatagram& datagram : gFalseSlotParams)
                sendto(socketHandle, reinterpret_cast<const char*>(datagram.bytes.data()),
                       static_cast<int>(datagram.size), 0, to, sizeof address);
        }
        closesocket(socketHandle);
    }
    WSACleanup();
}
