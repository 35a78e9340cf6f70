#include "osc/send.h"

#include "console_output.h"
#include "osc/slot_params_datagram.h"
#include "platform/udp_socket.h"

#include <atomic>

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

// What every end sends, ready before any handler is installed: the datagrams' bytes, and the
// list of them in the order they go out, which is all an end looks at.
constexpr std::size_t kMaxEndDatagrams = 1 + kBodySlotCount + 1;
struct EndSender {
    LostMaskDatagram zero{};
    SlotParamDatagrams falseSlotParams;
    SlotParamDatagram lowBatteryOff;
    DatagramBytes list[kMaxEndDatagrams]{};
    std::size_t count = 0;
    UdpSocket socket = kNoUdpSocket;
};
EndSender gEnd;

/// How many of the end's list have gone out, from its front. Whichever end sends moves it on
/// after each datagram, so that a crash in the middle of an end sends the rest, not nothing.
std::atomic<std::size_t> gEndSentCount{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free, "moved on in a signal handler");

void noteEndSentUpTo(std::size_t count)
{
    std::size_t seen = gEndSentCount.load();
    while (seen < count && !gEndSentCount.compare_exchange_weak(seen, count)) {
    }
}

void sendEndList(UdpSocket socket, std::size_t from = 0)
{
    for (std::size_t i = from; i < gEnd.count; ++i) {
        sendDatagram(socket, gDestination.address, gDestination.port, gEnd.list[i]);
        noteEndSentUpTo(i + 1);
    }
}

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

void prepareEndDatagrams(bool slotParams, bool battery)
{
    EndSender& end = gEnd;
    end.count = 0;
    encodeLostMask(0, end.zero);
    end.list[end.count++] = {end.zero.data(), end.zero.size()};
    if (slotParams) {
        buildSlotParamDatagrams(end.falseSlotParams);
        for (const SlotParamDatagram& datagram : end.falseSlotParams)
            end.list[end.count++] = {datagram.bytes.data(), datagram.size};
    }
    if (battery) {
        buildLowBatteryDatagram(end.lowBatteryOff);
        end.list[end.count++] = {end.lowBatteryOff.bytes.data(), end.lowBatteryOff.size};
    }
    // Started and opened for the rest of the run, unreported: the cycle's own sends say so if
    // sockets fail. Without this one an end at once sends nothing; the orderly end opens one of
    // its own.
    if (end.socket == kNoUdpSocket && startSockets())
        end.socket = openUdpSocket(true);
}

void sendEndDatagramsAtOnce()
{
    if (gEnd.socket != kNoUdpSocket)
        sendEndList(gEnd.socket);
}

void sendEndDatagramsNotYetSent()
{
    // The one the crash came in the middle of may go out twice, which no receiver minds.
    if (gEnd.socket != kNoUdpSocket)
        sendEndList(gEnd.socket, gEndSentCount.load());
}

void sendEndDatagrams()
{
    if (gEnd.socket != kNoUdpSocket) {
        sendEndList(gEnd.socket);
        return;
    }
    const UdpSocket socket = openReportedSocket(false);
    if (socket == kNoUdpSocket)
        return;
    sendEndList(socket);
    closeReportedSocket(socket);
}

bool endDatagramsReady()
{
    return gEnd.socket != kNoUdpSocket;
}
