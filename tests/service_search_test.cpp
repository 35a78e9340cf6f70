/*
 * Checks how mDNS answers become a list of OSCQuery services on this machine, without touching a
 * network. Records built by hand go through takeMdnsAnswers into an MdnsServiceAnswers, which
 * gathers them over several messages, and resolveOscQueryServices then joins pointer to SRV to
 * address. What it finds and what it would still ask for are flattened into one string, so a table
 * row can state the whole outcome. Further tests cover the bound on kept records and the address
 * text.
 */
#include "avatar/service_search.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const DnsName kType = {"_oscjson", "_tcp", "local"};
const DnsName kInstance = {"App", "_oscjson", "_tcp", "local"};
const DnsName kHost = {"host", "local"};

// The record is always named kType, so a row that needs another owner name has to overwrite it. A
// ttl of 0 makes the record a goodbye, which withdraws the instance.
DnsRecord pointer(const DnsName& target, std::uint32_t ttl = 120)
{
    DnsRecord record;
    record.name = kType;
    record.type = kDnsTypePtr;
    record.ttl = ttl;
    record.target = target;
    return record;
}

DnsRecord service(const DnsName& name, const DnsName& host, std::uint16_t port)
{
    DnsRecord record;
    record.name = name;
    record.type = kDnsTypeSrv;
    record.ttl = 120;
    record.target = host;
    record.port = port;
    return record;
}

// The address is a plain number with its first octet in the highest byte: 0x7F000001 is 127.0.0.1.
DnsRecord address(const DnsName& name, std::uint32_t ipv4)
{
    DnsRecord record;
    record.name = name;
    record.type = kDnsTypeA;
    record.ttl = 120;
    record.address = ipv4;
    return record;
}

// Services come first, then the open questions, each followed by a space, which is why the
// expected strings end in one. An empty result means that nothing was found and nothing is left to
// ask.
std::string text(const MdnsResolution& resolution)
{
    std::string out;
    for (const OscQueryService& s : resolution.services)
        out += s.instance + "@" + s.host + ":" + std::to_string(s.port) + " ";
    for (const DnsQuestion& q : resolution.missing)
        out += "ask " + q.name[0] + (q.type == kDnsTypeSrv ? " SRV " : " A ");
    return out;
}

constexpr std::uint32_t kLan = 0xC0A80105; // 192.168.1.5, this machine's

TEST(ResolveOscQueryServices, NamesLocalServicesAndAsksForWhatIsMissing)
{
    struct Case {
        const char* what;
        // One inner vector is one message, so a row can spread its records over several answers
        // and choose their order.
        std::vector<std::vector<DnsRecord>> messages;
        const char* expected;
    };
    const DnsName otherInstance = {"Other", "_oscjson", "_tcp", "local"};
    const DnsName otherHost = {"other", "local"};
    const Case cases[] = {
        {"all in one answer",
         {{pointer(kInstance), service(kInstance, kHost, 9001), address(kHost, 0x7F000001)}},
         "App@127.0.0.1:9001 "},
        {"in any order, over several answers",
         {{address(kHost, kLan)}, {service(kInstance, kHost, 9001)}, {pointer(kInstance)}},
         "App@192.168.1.5:9001 "},
        {"only the pointer", {{pointer(kInstance)}}, "ask App SRV "},
        {"no address", {{pointer(kInstance), service(kInstance, kHost, 9001)}}, "ask host A "},
        {"a host elsewhere",
         {{pointer(kInstance), service(kInstance, kHost, 9001), address(kHost, 0xC0A80109)}}, ""},
        {"a host with an address here and one elsewhere",
         {{pointer(kInstance), service(kInstance, kHost, 9001), address(kHost, 0xC0A80109),
           address(kHost, kLan)}},
         "App@192.168.1.5:9001 "},
        {"names in other cases",
         {{pointer({"App", "_OSCJSON", "_tcp", "LOCAL"}),
           service({"APP", "_oscjson", "_tcp", "local"}, {"HOST", "local"}, 9001),
           address(kHost, 0x7F000002)}},
         "App@127.0.0.2:9001 "},
        {"a goodbye", {{pointer(kInstance, 0), service(kInstance, kHost, 9001), address(kHost, kLan)}},
         ""},
        {"a newer SRV stands",
         {{pointer(kInstance), service(kInstance, kHost, 9001), address(kHost, kLan)},
          {service(kInstance, kHost, 9002)}},
         "App@192.168.1.5:9002 "},
        {"two services on one host, asked for once",
         {{pointer(kInstance), pointer(otherInstance), service(kInstance, kHost, 1),
           service(otherInstance, kHost, 2)}},
         "ask host A "},
        {"the same pointer twice",
         {{pointer(kInstance), pointer(kInstance)}, {service(kInstance, kHost, 1), address(kHost, kLan)}},
         "App@192.168.1.5:1 "},
        {"pointers of another type or to another type",
         {{[] { DnsRecord r = pointer(kInstance); r.name = {"_http", "_tcp", "local"}; return r; }(),
           pointer({"App", "_http", "_tcp", "local"}), pointer(kType)}},
         ""},
        {"an SRV without a pointer", {{service(otherInstance, otherHost, 1), address(otherHost, kLan)}},
         ""},
    };
    for (const Case& c : cases) {
        // A fresh store for each row, since records kept from an earlier row could complete a
        // service that this one expects to be missing.
        MdnsServiceAnswers heard;
        for (const std::vector<DnsRecord>& records : c.messages)
            takeMdnsAnswers(heard, DnsMessage{true, records});
        EXPECT_EQ(text(resolveOscQueryServices(heard, {kLan})), c.expected) << c.what;
    }
}

TEST(TakeMdnsAnswers, PassesOverQueriesAndBoundsWhatItKeeps)
{
    MdnsServiceAnswers heard;
    takeMdnsAnswers(heard, DnsMessage{false, {pointer(kInstance)}});
    EXPECT_TRUE(heard.pointers.empty());
    // Instance names and addresses differ on each pass, so the store cannot stay small just by
    // merging duplicates. Twice the limit is offered, and pointers and addresses must each stop at
    // the limit on their own.
    for (std::uint32_t i = 0; i < 2 * kMostHeardRecords; ++i) {
        takeMdnsAnswers(heard, DnsMessage{true, {pointer({"i" + std::to_string(i), "_oscjson",
                                                          "_tcp", "local"}),
                                                 address(kHost, i)}});
    }
    EXPECT_EQ(heard.pointers.size(), kMostHeardRecords);
    EXPECT_EQ(heard.addresses.size(), kMostHeardRecords);
}

TEST(Ipv4Text, IsDottedDecimal)
{
    EXPECT_EQ(ipv4Text(0x7F000001), "127.0.0.1");
    EXPECT_EQ(ipv4Text(0xFFFFFFFF), "255.255.255.255");
    EXPECT_EQ(ipv4Text(0), "0.0.0.0");
}

} // namespace
