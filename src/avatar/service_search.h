#pragma once

#include "avatar/dns_message.h"

#include <cstdint>
#include <string>
#include <vector>

// The search for OSCQuery servers on this machine: one round of one-shot multicast DNS queries
// for _oscjson._tcp.local. How often rounds run is the caller's; a round may run on any thread
// (it starts and stops Windows Sockets itself, as the reads in oscquery_http.h do).

/// An OSCQuery HTTP server.
struct OscQueryService {
    std::string instance; ///< the advertised instance name's first label, as sent (escape it)
    std::string host;     ///< dotted IPv4, always an address of this machine
    std::uint16_t port = 0;
};

/// One round, at most `roundMs` long: asks on every multicast-capable IPv4 interface (from a
/// port of its own, for unicast answers) and hears answers sent there and to the group on port
/// 5353, taking records from answer and additional sections alike and asking again for SRV and
/// A records an answer lacks. Ends early once every service heard of is resolved and nothing
/// more has come for 400 ms. Keeps only services at an address of this machine's interfaces,
/// 127.0.0.0/8, or one of `alsoLocalHosts` (dotted IPv4, e.g. the OSC destination's host), and
/// only answers sent from such an address. Empty when nothing was found or sockets fail.
std::vector<OscQueryService> searchOscQueryServices(std::uint32_t roundMs,
                                                    const std::vector<std::string>& alsoLocalHosts);

// The pure part of a round, apart for tests and fuzzing.

/// _oscjson._tcp.local
DnsName oscQueryServiceType();

/// What a round has heard, kept to what can name a service; each list at most
/// kMostHeardRecords long.
struct MdnsServiceAnswers {
    std::vector<DnsRecord> pointers;  ///< PTR of the service type: the instances
    std::vector<DnsRecord> services;  ///< SRV of an instance of the type: host and port
    std::vector<DnsRecord> addresses; ///< A of any host
};
constexpr std::size_t kMostHeardRecords = 64;

/// Takes the records of one message that is a response; a record with TTL 0 (a goodbye) is not
/// taken.
void takeMdnsAnswers(MdnsServiceAnswers& heard, const DnsMessage& message);

struct MdnsResolution {
    std::vector<OscQueryService> services;
    /// What to ask next: the SRV of an instance without one, the A of a host without one.
    std::vector<DnsQuestion> missing;
};

/// The services `heard` names fully at a local address (one of `localAddresses`, host order, or
/// in 127.0.0.0/8), and what it lacks.
MdnsResolution resolveOscQueryServices(const MdnsServiceAnswers& heard,
                                       const std::vector<std::uint32_t>& localAddresses);

/// Dotted decimal of an address in host order.
std::string ipv4Text(std::uint32_t address);
