#include "avatar/dns_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void append(Bytes& bytes, std::initializer_list<int> values)
{
    for (const int value : values)
        bytes.push_back(static_cast<std::uint8_t>(value));
}

void appendLabel(Bytes& bytes, const std::string& label)
{
    bytes.push_back(static_cast<std::uint8_t>(label.size()));
    bytes.insert(bytes.end(), label.begin(), label.end());
}

std::string dotted(const DnsName& name)
{
    std::string text;
    for (const std::string& label : name)
        text += (text.empty() ? "" : ".") + label;
    return text;
}

bool parses(const Bytes& bytes)
{
    DnsMessage message;
    return parseDnsMessage(bytes.data(), bytes.size(), message);
}

/// A legacy unicast answer as a responder sends it: the question echoed, the PTR in the answer
/// section and SRV, A and TXT in the additional one, every name after the first compressed.
Bytes answerWithCompression()
{
    Bytes m;
    append(m, {0x00, 0x00, 0x84, 0x00, 0, 1, 0, 1, 0, 0, 0, 3}); // id 0, response+AA; 1 q, 1 an, 3 ar
    // 12: the question, _oscjson._tcp.local PTR IN
    appendLabel(m, "_oscjson");
    appendLabel(m, "_tcp");
    appendLabel(m, "local"); // at 26
    append(m, {0, 0, 12, 0, 1});
    // 37: PTR, the name a pointer to 12; ttl 4500; data "App" + pointer to 12
    append(m, {0xC0, 12, 0, 12, 0, 1, 0, 0, 0x11, 0x94, 0, 6});
    appendLabel(m, "App"); // the instance's name at 49
    append(m, {0xC0, 12});
    // 55: SRV of the instance (pointer to 49), class IN with cache-flush; port 9001, host.local
    append(m, {0xC0, 49, 0, 33, 0x80, 1, 0, 0, 0, 120, 0, 13, 0, 0, 0, 0, 0x23, 0x29});
    appendLabel(m, "host"); // at 73
    append(m, {0xC0, 26});
    // 80: A of host.local (pointer to 73): 127.0.0.1
    append(m, {0xC0, 73, 0, 1, 0x80, 1, 0, 0, 0, 120, 0, 4, 127, 0, 0, 1});
    // 96: TXT of the instance, passed over
    append(m, {0xC0, 49, 0, 16, 0x80, 1, 0, 0, 0, 120, 0, 1, 0});
    return m;
}

TEST(BuildMdnsQuery, WritesEachFieldAndAsksForAUnicastAnswer)
{
    const Bytes expected = {
        0x00, 0x00,                         // id 0
        0x00, 0x00,                         // a standard query
        0x00, 0x02,                         // two questions
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // no answer, authority or additional records
        8, '_', 'o', 's', 'c', 'j', 's', 'o', 'n', 4, '_', 't', 'c', 'p', 5, 'l', 'o', 'c', 'a',
        'l', 0,                             // _oscjson._tcp.local
        0x00, 12,                           // PTR
        0x80, 0x01,                         // QU, class IN
        3, 'A', '.', 'b', 8, '_', 'o', 's', 'c', 'j', 's', 'o', 'n', 4, '_', 't', 'c', 'p', 5,
        'l', 'o', 'c', 'a', 'l', 0,         // an instance whose label holds a dot, uncompressed
        0x00, 33,                           // SRV
        0x80, 0x01,
    };
    EXPECT_EQ(buildMdnsQuery({{DnsName{"_oscjson", "_tcp", "local"}, kDnsTypePtr},
                              {{"A.b", "_oscjson", "_tcp", "local"}, kDnsTypeSrv}}),
              expected);
}

TEST(BuildMdnsQuery, RefusesNamesDnsCannotCarry)
{
    EXPECT_TRUE(buildMdnsQuery({{{"a", ""}, kDnsTypeA}}).empty());
    EXPECT_TRUE(buildMdnsQuery({{{std::string(64, 'x')}, kDnsTypeA}}).empty());
    EXPECT_FALSE(buildMdnsQuery({{{std::string(63, 'x')}, kDnsTypeA}}).empty());
    // 4 labels of 63 bytes: 256 bytes with their lengths and the root
    const std::string label(63, 'x');
    EXPECT_TRUE(buildMdnsQuery({{{label, label, label, label}, kDnsTypeA}}).empty());
    EXPECT_FALSE(buildMdnsQuery({{{label, label, label, std::string(61, 'x')}, kDnsTypeA}}).empty());
}

TEST(ParseDnsMessage, FollowsCompressionInNamesAndRecordData)
{
    const Bytes bytes = answerWithCompression();
    ASSERT_EQ(bytes.size(), 109u);
    DnsMessage message;
    ASSERT_TRUE(parseDnsMessage(bytes.data(), bytes.size(), message));
    EXPECT_TRUE(message.isResponse);
    ASSERT_EQ(message.records.size(), 3u); // TXT passed over
    EXPECT_EQ(message.records[0].type, kDnsTypePtr);
    EXPECT_EQ(dotted(message.records[0].name), "_oscjson._tcp.local");
    EXPECT_EQ(dotted(message.records[0].target), "App._oscjson._tcp.local");
    EXPECT_EQ(message.records[0].ttl, 4500u);
    EXPECT_EQ(message.records[1].type, kDnsTypeSrv);
    EXPECT_EQ(dotted(message.records[1].name), "App._oscjson._tcp.local");
    EXPECT_EQ(dotted(message.records[1].target), "host.local");
    EXPECT_EQ(message.records[1].port, 9001);
    EXPECT_EQ(message.records[2].type, kDnsTypeA);
    EXPECT_EQ(dotted(message.records[2].name), "host.local");
    EXPECT_EQ(message.records[2].address, 0x7F000001u);
}

TEST(ParseDnsMessage, RefusesEveryCutOfAnAnswer)
{
    const Bytes whole = answerWithCompression();
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(parses(Bytes(whole.begin(), whole.begin() + size))) << "cut at " << size;
}

TEST(ParseDnsMessage, RefusesMalformedNamesAndData)
{
    struct Case {
        const char* what;
        std::size_t at;                  ///< where in answerWithCompression() to write
        std::initializer_list<int> bytes;
    };
    const Case cases[] = {
        {"a pointer to itself", 37, {0xC0, 37}},
        {"two pointers to each other", 37, {0xC0, 73}},
        {"a pointer past the end", 37, {0xC1, 0x00}},
        {"a label of the reserved kind 01", 12, {0x48}},
        {"a label of the reserved kind 10", 12, {0x88}},
        {"a label running past the end", 96, {0x3F}},
        {"an A record of 5 bytes", 90, {0, 5}},
        {"a PTR whose name ends before its data", 47, {0, 7}},
        {"a record's data past the end", 106, {0, 2}},
        {"an answer count beyond the records", 6, {0, 2}},
    };
    for (const Case& c : cases) {
        Bytes bytes = answerWithCompression();
        if (std::string(c.what) == "two pointers to each other")
            bytes[73] = 0xC0, bytes[74] = 37; // host's label now points back at 37
        std::size_t at = c.at;
        for (const int value : c.bytes)
            bytes[at++] = static_cast<std::uint8_t>(value);
        EXPECT_FALSE(parses(bytes)) << c.what;
    }
}

TEST(ParseDnsMessage, BoundsPointerChainsAndNameLength)
{
    // An A record named by a chain of pointers, each to the one before, ending at "x" in a TXT
    // record's data: 32 jumps are followed, 33 are not.
    for (const int jumps : {32, 33}) {
        Bytes m;
        append(m, {0, 0, 0x84, 0, 0, 0, 0, 2, 0, 0, 0, 0});
        append(m, {0, 0, 16, 0, 1, 0, 0, 0, 1, 0, 0}); // 12: TXT of the root; its length at 21
        appendLabel(m, "x");                             // 23
        append(m, {0});
        std::size_t previous = 23;
        for (int i = 1; i < jumps; ++i) {
            const std::size_t here = m.size();
            append(m, {0xC0, static_cast<int>(previous)});
            previous = here;
        }
        m[22] = static_cast<std::uint8_t>(m.size() - 23);
        append(m, {0xC0, static_cast<int>(previous), 0, 1, 0, 1, 0, 0, 0, 1, 0, 4, 1, 2, 3, 4});
        EXPECT_EQ(parses(m), jumps == 32) << jumps << " jumps";
    }
    // Names of 255 bytes, the length bytes and the root's zero counted, and of 256.
    for (const std::size_t last : {49u, 50u}) {
        Bytes m;
        append(m, {0, 0, 0x84, 0, 0, 0, 0, 1, 0, 0, 0, 0});
        for (int i = 0; i < 4; ++i)
            appendLabel(m, std::string(50, 'a'));
        appendLabel(m, std::string(last, 'b'));
        append(m, {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 4, 1, 2, 3, 4});
        EXPECT_EQ(parses(m), last == 49) << "last label of " << last;
    }
}

TEST(ParseDnsMessage, KeepsAnswersAndAdditionalsButNotAuthorityOrOtherClasses)
{
    Bytes m;
    append(m, {0, 0, 0x84, 0, 0, 0, 0, 1, 0, 1, 0, 2});
    const auto aRecord = [&m](const char* label, int klass, int last) {
        appendLabel(m, label);
        append(m, {0, 0, 1, klass >> 8, klass & 0xFF, 0, 0, 0, 1, 0, 4, 10, 0, 0, last});
    };
    aRecord("answer", 1, 1);
    aRecord("authority", 1, 2);
    aRecord("chaos", 3, 3);
    aRecord("additional", 0x8001, 4);
    DnsMessage message;
    ASSERT_TRUE(parseDnsMessage(m.data(), m.size(), message));
    ASSERT_EQ(message.records.size(), 2u);
    EXPECT_EQ(dotted(message.records[0].name), "answer");
    EXPECT_EQ(dotted(message.records[1].name), "additional");
    EXPECT_EQ(message.records[1].address, 0x0A000004u);
}

TEST(SameDnsName, IgnoresTheCaseOfAsciiLettersOnly)
{
    EXPECT_TRUE(sameDnsName({"_OSCjson", "_TCP", "Local"}, {"_oscjson", "_tcp", "local"}));
    EXPECT_FALSE(sameDnsName({"a.b"}, {"a", "b"}));
    EXPECT_FALSE(sameDnsName({"\xC3\x84"}, {"\xC3\xA4"}));
    EXPECT_FALSE(sameDnsName({"a"}, {"a", "local"}));
}

} // namespace
