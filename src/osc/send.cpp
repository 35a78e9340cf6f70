#include "osc/send.h"

#include "console_output.h"
#include "osc/slot_params_datagram.h"
#include "platform/udp_socket.h"

namespace {

OscDestination gDestination = kDefaultOscDestination;

// The same words on every platform, so one line means one thing wherever it is read.
void reportSocketTrouble(const char* line)
{
    writeConsoleText(ConsoleStream::Error, line);
}

/// Starts the sockets and opens one, reporting either failure; kNoUdpSocket (with the sockets
/// stopped again) when there is none.
UdpSocket openReportedSocket(bool closeOnExec)
{
    if (!startSockets()) {
        reportSocketTrouble("Winsock: Startup error.\n");
        return kNoUdpSocket;
    }
    const UdpSocket socket = openUdpSocket(closeOnExec);
    if (socket == kNoUdpSocket) {
        reportSocketTrouble("Winsock: Invalid socket.\n");
        stopSockets();
    }
    return socket;
}

void closeReportedSocket(UdpSocket socket)
{
    closeUdpSocket(socket);
    stopSockets();
}

// The slot parameters: built once, then only their tags change; the socket is kept for the run.
struct SlotParamSender {
    SlotParamDatagrams datagrams;
    DatagramBytes pieces[kBodySlotCount]{};
    UdpSocket socket = kNoUdpSocket;
    bool built = false;
};
SlotParamSender gSlotParams;

// The battery parameters: built once, then only their values change.
struct BatterySender {
    BatteryLevelDatagrams levels;
    SlotParamDatagram low;
    DatagramBytes pieces[kBodySlotCount + 1]{};
    UdpSocket socket = kNoUdpSocket;
    bool built = false;
};
BatterySender gBattery;

// What an end from a signal handler sends, ready before any handler is installed.
struct EndSender {
    LostMaskDatagram zero{};
    SlotParamDatagrams falseSlotParams;
    SlotParamDatagram lowBatteryOff;
    UdpSocket socket = kNoUdpSocket;
};
EndSender gEnd;

} // namespace

void setOscDestination(const OscDestination& destination)
{
    gDestination = destination;
}

void sendLostMask(LostMask mask)
{
    const UdpSocket socket = openReportedSocket(false);
    if (socket == kNoUdpSocket)
        return;
    LostMaskDatagram datagram;
    encodeLostMask(mask, datagram);
    // UDP promises no delivery, so a failed send is not worth a message: the next cycle
    // sends the current mask anyway.
    sendDatagram(socket, gDestination.address, gDestination.port,
                 {datagram.data(), datagram.size()});
    closeReportedSocket(socket);
}

void sendSlotParams(LostMask mask)
{
    SlotParamSender& sender = gSlotParams;
    if (!sender.built) {
        buildSlotParamDatagrams(sender.datagrams);
        for (BodySlot slot = 0; slot < kBodySlotCount; ++slot)
            sender.pieces[slot] = {sender.datagrams[slot].bytes.data(),
                                   sender.datagrams[slot].size};
        sender.built = true;
    }
    if (sender.socket == kNoUdpSocket) {
        sender.socket = openReportedSocket(true);
        if (sender.socket == kNoUdpSocket)
            return;
    }
    setSlotParamValues(mask, sender.datagrams);
    // A socket that failed once is not trusted again; this cycle's values are dropped, as a
    // failed send of the mask is, and the next cycle sends fresh ones on a new socket.
    if (!sendDatagrams(sender.socket, gDestination.address, gDestination.port, sender.pieces,
                       kBodySlotCount)) {
        closeReportedSocket(sender.socket);
        sender.socket = kNoUdpSocket;
    }
}

void sendBatteryParams(const BatteryParams& params)
{
    BatterySender& sender = gBattery;
    if (!sender.built) {
        buildBatteryLevelDatagrams(sender.levels);
        buildLowBatteryDatagram(sender.low);
        sender.built = true;
    }
    if (sender.socket == kNoUdpSocket) {
        sender.socket = openReportedSocket(true);
        if (sender.socket == kNoUdpSocket)
            return;
    }
    std::size_t count = 0;
    for (BodySlot slot = 0; slot < kBodySlotCount; ++slot) {
        if (((params.slotsWithLevel >> slot) & 1u) == 0)
            continue;
        BatteryLevelDatagram& datagram = sender.levels[slot];
        setBatteryLevel(params.levels[slot], datagram);
        sender.pieces[count++] = {datagram.bytes.data(), datagram.size};
    }
    setLowBattery(params.low, sender.low);
    sender.pieces[count++] = {sender.low.bytes.data(), sender.low.size};
    if (!sendDatagrams(sender.socket, gDestination.address, gDestination.port, sender.pieces,
                       count)) {
        closeReportedSocket(sender.socket);
        sender.socket = kNoUdpSocket;
    }
}

void sendLowBatteryOff()
{
    const UdpSocket socket = openReportedSocket(false);
    if (socket == kNoUdpSocket)
        return;
    sendDatagram(socket, gDestination.address, gDestination.port,
                 {gEnd.lowBatteryOff.bytes.data(), gEnd.lowBatteryOff.size});
    closeReportedSocket(socket);
}

void prepareEndDatagrams()
{
    encodeLostMask(0, gEnd.zero);
    buildSlotParamDatagrams(gEnd.falseSlotParams);
    buildLowBatteryDatagram(gEnd.lowBatteryOff);
    // Started and opened for the rest of the run, unreported: the cycle's own sends say so if
    // sockets fail. Without this one an end at once sends nothing; the orderly end's own sends
    // still go out.
    if (startSockets())
        gEnd.socket = openUdpSocket(true);
}

void sendEndDatagramsAtOnce(bool slotParams, bool battery)
{
    if (gEnd.socket == kNoUdpSocket)
        return;
    sendDatagram(gEnd.socket, gDestination.address, gDestination.port,
                 {gEnd.zero.data(), gEnd.zero.size()});
    if (slotParams) {
        for (const SlotParamDatagram& datagram : gEnd.falseSlotParams)
            sendDatagram(gEnd.socket, gDestination.address, gDestination.port,
                         {datagram.bytes.data(), datagram.size});
    }
    if (battery)
        sendDatagram(gEnd.socket, gDestination.address, gDestination.port,
                     {gEnd.lowBatteryOff.bytes.data(), gEnd.lowBatteryOff.size});
}

bool endDatagramsReady()
{
    return gEnd.socket != kNoUdpSocket;
}
