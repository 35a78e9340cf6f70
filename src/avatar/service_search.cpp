/*
 * Finds OSCQuery services on this machine by multicast DNS, in one blocking round. A query for the
 * service type goes out through each multicast interface; the answers yield pointer, service and
 * address records, which are gathered over the round and joined into instance, address and port.
 * Whatever the join still lacks becomes the next questions, so asking and resolving feed each
 * other until all is resolved and quiet or the time is up. Datagrams from other machines are
 * dropped before they are parsed.
 */
#include "avatar/service_search.h"

#include "osc/osc_destination.h"
#include "platform/multicast_socket.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kMdnsGroup = 0xE00000FB; // 224.0.0.251
constexpr std::uint16_t kMdnsPort = 5353;
/// mDNS allows 9000-byte messages; a little more shows one that is too long.
constexpr std::size_t kDatagramBytes = 9216;
/// Questions in one query, so that it stays well within a datagram.
constexpr std::size_t kMostQuestions = 16;
// Datagrams can be lost, so the questions are repeated at this interval for as long as the round
// lasts.
constexpr auto kAskAgainAfter = std::chrono::milliseconds(500);
// How long nothing new may arrive, once all is resolved, before the round ends early; it leaves
// time for a second service to answer.
constexpr auto kQuietBeforeEnd = std::chrono::milliseconds(400);

bool isLocal(std::uint32_t address, const std::vector<std::uint32_t>& localAddresses)
{
    if (address >> 24 == 127)
        return true;
    for (const std::uint32_t local : localAddresses)
        if (local == address)
            return true;
    return false;
}

bool isInstanceOfOurType(const DnsName& name)
{
    const DnsName type = oscQueryServiceType();
    // An instance is exactly one label in front of the type, four labels in all. The size is
    // compared first, so that `begin() + 1` is valid.
    return name.size() == type.size() + 1 &&
           sameDnsName(DnsName(name.begin() + 1, name.end()), type);
}

bool sameQuestion(const DnsQuestion& a, const DnsQuestion& b)
{
    return a.type == b.type && sameDnsName(a.name, b.name);
}

void keep(std::vector<DnsRecord>& list, const DnsRecord& record, bool oneForEachName)
{
    for (DnsRecord& known : list) {
        if (!sameDnsName(known.name, record.name))
            continue;
        // A service record is replaced by a later one of the same name, so a changed port takes
        // effect. Pointers and addresses may have several records for one name, and only an exact
        // repeat is dropped.
        if (oneForEachName) {
            known = record; // the newer answer stands
            return;
        }
        if (sameDnsName(known.target, record.target) && known.address == record.address)
            return;
    }
    // When the list is full new records are dropped, which bounds the memory a flood of answers
    // can take; replacing a known one still works.
    if (list.size() < kMostHeardRecords)
        list.push_back(record);
}

} // namespace

DnsName oscQueryServiceType()
{
    return {"_oscjson", "_tcp", "local"};
}

std::string ipv4Text(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
           std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

void takeMdnsAnswers(MdnsServiceAnswers& heard, const DnsMessage& message)
{
    if (!message.isResponse)
        return;
    const DnsName type = oscQueryServiceType();
    for (const DnsRecord& record : message.records) {
        // A time to live of 0 is how mDNS announces that a record is going away, so it is not
        // taken as an answer.
        if (record.ttl == 0)
            continue;
        if (record.type == kDnsTypePtr && sameDnsName(record.name, type) &&
            isInstanceOfOurType(record.target))
            keep(heard.pointers, record, false);
        else if (record.type == kDnsTypeSrv && isInstanceOfOurType(record.name))
            keep(heard.services, record, true);
        else if (record.type == kDnsTypeA)
            keep(heard.addresses, record, false);
    }
}

MdnsResolution resolveOscQueryServices(const MdnsServiceAnswers& heard,
                                       const std::vector<std::uint32_t>& localAddresses)
{
    // Built afresh from all records heard. A pointer alone asks for its service record; with that
    // record but no address for its host it asks for the address; with a local address and a port
    // it becomes a service.
    MdnsResolution resolution;
    for (const DnsRecord& pointer : heard.pointers) {
        const DnsRecord* service = nullptr;
        for (const DnsRecord& candidate : heard.services)
            if (sameDnsName(candidate.name, pointer.target))
                service = &candidate;
        if (!service) {
            resolution.missing.push_back({pointer.target, kDnsTypeSrv});
            continue;
        }
        bool hasAddress = false;
        std::optional<std::uint32_t> local;
        for (const DnsRecord& address : heard.addresses) {
            if (!sameDnsName(address.name, service->target))
                continue;
            // Any address means that the host is known. If none is local the service is left out
            // without being listed as missing, since asking again would not help.
            hasAddress = true;
            if (!local && isLocal(address.address, localAddresses))
                local = address.address;
        }
        if (!hasAddress) {
            const DnsQuestion question{service->target, kDnsTypeA};
            bool asked = false;
            // Several services can run on one host, and its address needs to be asked for only
            // once.
            for (const DnsQuestion& known : resolution.missing)
                asked = asked || sameQuestion(known, question);
            if (!asked)
                resolution.missing.push_back(question);
        } else if (local && service->port != 0) {
            // `target[0]` is the instance's own label; it exists because `takeMdnsAnswers` keeps
            // only pointers whose target is an instance of the type.
            resolution.services.push_back({pointer.target[0], ipv4Text(*local), service->port});
        }
    }
    return resolution;
}

std::vector<OscQueryService> searchOscQueryServices(std::uint32_t roundMs,
                                                    const std::vector<std::string>& alsoLocalHosts)
{
    // A successful start is paired with `stopSockets` at the end, so no return may be added in
    // between without it.
    if (!startSockets())
        return {};
    std::vector<std::uint32_t> localAddresses;
    std::vector<std::uint32_t> askVia;
    for (const Ipv4Interface& entry : listIpv4Interfaces()) {
        // Every interface's address counts as local, but only those capable of multicast are asked
        // through.
        localAddresses.push_back(entry.address);
        if (entry.multicast)
            askVia.push_back(entry.address);
    }
    // The parser wants a port, so a placeholder is added and only the address is used. A host that
    // does not parse is skipped.
    for (const std::string& host : alsoLocalHosts)
        if (const std::optional<OscDestination> parsed = parseOscDestination(host + ":1"))
            localAddresses.push_back(parsed->address);

    UdpSocket sockets[2] = {openMulticastAsker(),
                            openMulticastListener(kMdnsGroup, kMdnsPort, askVia)};
    MdnsResolution resolution;
    // Without the asking socket there is no search; without the listening one the search goes on
    // with the first socket alone.
    if (sockets[0] != kNoUdpSocket && !askVia.empty()) {
        const DnsQuestion pointerQuestion{oscQueryServiceType(), kDnsTypePtr};
        std::vector<DnsQuestion> asked;
        const auto ask = [&](std::vector<DnsQuestion> questions) {
            // Trimmed before being noted in `asked`, so a question that did not fit still counts
            // as new after the next answer. The pointer question comes first in the regular round
            // and is never the one dropped.
            if (questions.size() > kMostQuestions)
                questions.resize(kMostQuestions);
            const std::vector<std::uint8_t> query = buildMdnsQuery(questions);
            for (const std::uint32_t via : askVia)
                sendMulticast(sockets[0], via, kMdnsGroup, kMdnsPort, {query.data(), query.size()});
            asked.insert(asked.end(), questions.begin(), questions.end());
        };
        const std::size_t socketCount = sockets[1] == kNoUdpSocket ? 1 : 2;
        MdnsServiceAnswers heard;
        std::vector<std::uint8_t> datagram(kDatagramBytes);
        const auto start = Clock::now();
        const auto deadline = start + std::chrono::milliseconds(roundMs);
        auto nextAsk = start;
        auto lastHeard = start;
        for (auto now = start; now < deadline; now = Clock::now()) {
            const bool resolved = !resolution.services.empty() && resolution.missing.empty();
            // If the last new record came at 50 ms and nothing is missing, the round ends at about
            // 450 ms, before the second asking at 500 ms.
            if (resolved && now - lastHeard >= kQuietBeforeEnd)
                break;
            if (now >= nextAsk) {
                std::vector<DnsQuestion> questions{pointerQuestion};
                questions.insert(questions.end(), resolution.missing.begin(),
                                 resolution.missing.end());
                ask(questions);
                nextAsk = now + kAskAgainAfter;
            }
            // Sleeps until the earliest moment at which the loop has something to do.
            auto until = std::min(deadline, nextAsk);
            if (resolved)
                until = std::min(until, lastHeard + kQuietBeforeEnd);
            // The cast rounds down, so 0.4 ms left would become a wait of 0 and the loop would
            // spin; the added 1 prevents that.
            const int waitMs = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1);
            const int ready = waitForDatagram(sockets, socketCount, waitMs);
            // With no datagram, the loop's head looks at the clock again and decides whether to
            // ask, wait or end.
            if (ready < 0)
                continue;
            std::uint32_t from = 0;
            const long size = receiveDatagram(sockets[ready], datagram.data(), datagram.size(), from);
            DnsMessage message;
            if (size <= 0 || !isLocal(from, localAddresses) ||
                !parseDnsMessage(datagram.data(), static_cast<std::size_t>(size), message) ||
                !message.isResponse)
                continue;
            // Only what names a service counts against the quiet: a busy network's other
            // answers would keep the round from ending early.
            const std::size_t heardBefore =
                heard.pointers.size() + heard.services.size() + heard.addresses.size();
            takeMdnsAnswers(heard, message);
            // The lists never shrink, so a changed total means a new record. A repeat, or a
            // service record replaced in place, does not prolong the round.
            if (heard.pointers.size() + heard.services.size() + heard.addresses.size() !=
                heardBefore)
                lastHeard = Clock::now();
            resolution = resolveOscQueryServices(heard, localAddresses);
            // Ask at once for what an answer left out, once each; the next round of asking
            // repeats it all.
            std::vector<DnsQuestion> fresh;
            for (const DnsQuestion& question : resolution.missing) {
                bool known = false;
                // Compared with all that was asked so far, so an answer that still lacks the same
                // record does not set off another query each time it arrives.
                for (const DnsQuestion& before : asked)
                    known = known || sameQuestion(before, question);
                if (!known)
                    fresh.push_back(question);
            }
            if (!fresh.empty())
                ask(fresh);
        }
    }
    for (const UdpSocket socket : sockets)
        if (socket != kNoUdpSocket)
            closeUdpSocket(socket);
    stopSockets();
    // At the deadline this holds what was resolved by then, even if other instances still lack a
    // record.
    return resolution.services;
}
