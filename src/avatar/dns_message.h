#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Multicast DNS messages as plain bytes: the query we send, and the records of an answer read
// with a bound check before every read, since any program on the network may send one.

constexpr std::uint16_t kDnsTypeA = 1;
constexpr std::uint16_t kDnsTypePtr = 12;
constexpr std::uint16_t kDnsTypeSrv = 33;

/// A name as its labels, e.g. {"_oscjson", "_tcp", "local"}; a label may hold any byte, dots too.
using DnsName = std::vector<std::string>;

/// Whether two names are the same, ASCII letters compared without case as DNS does.
bool sameDnsName(const DnsName& a, const DnsName& b);

struct DnsQuestion {
    DnsName name;
    std::uint16_t type = 0;
};

/// A query with id 0 for `questions`, each of class IN with the QU bit set (a unicast answer,
/// please). Empty when a name cannot be written (a label of 0 or over 63 bytes, a name over 255).
std::vector<std::uint8_t> buildMdnsQuery(const std::vector<DnsQuestion>& questions);

/// One record of class IN; the fields beyond `ttl` are those its type has.
struct DnsRecord {
    DnsName name;
    std::uint16_t type = 0;
    std::uint32_t ttl = 0;
    DnsName target;             ///< PTR: the name pointed to; SRV: the host
    std::uint16_t port = 0;     ///< SRV
    std::uint32_t address = 0;  ///< A, in host order
};

struct DnsMessage {
    bool isResponse = false;
    /// The answer and additional sections' records of types A, PTR and SRV, in order.
    std::vector<DnsRecord> records;
};

/// At most this many records are kept from one message.
constexpr std::size_t kMostDnsRecords = 256;

/// Reads one message. False, and `out` of no use, when it is cut short or malformed anywhere
/// (a name running past the end, a compression pointer into nothing or more than 32 jumps deep,
/// a name over 255 bytes, a record's data not the size its type needs).
bool parseDnsMessage(const std::uint8_t* data, std::size_t size, DnsMessage& out);
