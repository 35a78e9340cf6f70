#include "osc/send_lost_mask.h"
#include "osc/slot_params_datagram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

// POSIX sockets need no library start-up or clean-up around a send.

namespace {

sockaddr_in destination()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kDestinationPort);
    inet_pton(AF_INET, kDestinationAddress, &address.sin_addr);
    return address;
}

void reportInvalidSocket()
{
    // The same words as the Windows build, so one line means one thing on every platform.
    std::fputs("Winsock: Invalid socket.\n", stderr);
    std::fflush(stderr);
}

// The slot parameters: built once, then only their tags change, and all twelve leave in one
// sendmmsg on a socket kept for the run.
struct SlotParamSender {
    SlotParamDatagrams datagrams;
    sockaddr_in address{};
    iovec pieces[kBodySlotCount]{};
    mmsghdr messages[kBodySlotCount]{};
    int socketHandle = -1;
    bool built = false;
};
SlotParamSender gSlotParams;

void buildSlotParamSender(SlotParamSender& sender)
{
    buildSlotParamDatagrams(sender.datagrams);
    sender.address = destination();
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot) {
        sender.pieces[slot] = {sender.datagrams[slot].bytes.data(), sender.datagrams[slot].size};
        msghdr& header = sender.messages[slot].msg_hdr;
        header.msg_name = &sender.address;
        header.msg_namelen = sizeof sender.address;
        header.msg_iov = &sender.pieces[slot];
        header.msg_iovlen = 1;
    }
    sender.built = true;
}

// What an end from a signal handler sends, ready before any handler is installed.
LostMaskDatagram gZeroDatagram;
SlotParamDatagrams gFalseSlotParams;
sockaddr_in gEndDestination;

} // namespace

void sendLostMask(LostMask mask)
{
    const int socketHandle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socketHandle < 0) {
        reportInvalidSocket();
        return;
    }

    const sockaddr_in address = destination();

    LostMaskDatagram datagram;
    encodeLostMask(mask, datagram);

    // UDP promises no delivery, so a failed send is not worth a message: the next cycle
    // sends the current mask anyway.
    sendto(socketHandle, datagram.data(), datagram.size(), 0,
           reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(socketHandle);
}

void sendSlotParams(LostMask mask)
{
    SlotParamSender& sender = gSlotParams;
    if (!sender.built)
        buildSlotParamSender(sender);
    if (sender.socketHandle < 0) {
        sender.socketHandle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (sender.socketHandle < 0) {
            reportInvalidSocket();
            return;
        }
    }

    setSlotParamValues(mask, sender.datagrams);
    // A socket that failed once is not trusted again; this cycle's values are dropped, as a
    // failed send of the mask is, and the next cycle sends fresh ones on a new socket.
    if (sendmmsg(sender.socketHandle, sender.messages, kBodySlotCount, 0) !=
        static_cast<int>(kBodySlotCount)) {
        close(sender.socketHandle);
        sender.socketHandle = -1;
    }
}

void prepareEndDatagrams()
{
    encodeLostMask(0, gZeroDatagram);
    buildSlotParamDatagrams(gFalseSlotParams);
    gEndDestination = destination();
}

void sendEndDatagramsAtOnce(bool slotParams)
{
    const int socketHandle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socketHandle < 0)
        return;
    const auto* address = reinterpret_cast<const sockaddr*>(&gEndDestination);
    sendto(socketHandle, gZeroDatagram.data(), gZeroDatagram.size(), 0, address,
           sizeof gEndDestination);
    if (slotParams) {
        for (const SlotParamDatagram& datagram : gFalseSlotParams)
            sendto(socketHandle, datagram.bytes.data(), datagram.size, 0, address,
                   sizeof gEndDestination);
    }
    close(socketHandle);
}
