/*
 * Writes a multicast DNS query, and reads a received message into its class IN records of types A,
 * PTR and SRV. Parsing walks the bytes once with a bound-checked Reader: the header's counts, the
 * questions, which are read and dropped, then the records of the three sections. Names go through
 * readName, which may follow pointers elsewhere but leaves the reader just after the bytes in
 * place. One malformed part fails the whole message, so the records count only after a true
 * result.
 */
#include "avatar/dns_message.h"

namespace {

constexpr std::uint16_t kClassIn = 1;
constexpr std::uint16_t kUnicastResponseBit = 0x8000; // QU in a question, cache-flush in a record
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kMostNameBytes = 255;
constexpr std::size_t kMostLabelBytes = 63;
constexpr int kMostPointerJumps = 32;

void putU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

/// The message's bytes with a read position; every read checks the bound first.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    // Testing at <= size first keeps the unsigned subtraction from wrapping, and comparing with
    // what is left avoids an at + count that could overflow.
    bool has(std::size_t count) const { return at <= size && size - at >= count; }
    bool u16(std::uint16_t& value)
    {
        if (!has(2))
            return false;
        value = static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
        at += 2;
        return true;
    }
    bool u32(std::uint32_t& value)
    {
        if (!has(4))
            return false;
        value = static_cast<std::uint32_t>(data[at]) << 24 |
                static_cast<std::uint32_t>(data[at + 1]) << 16 |
                static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
        at += 4;
        return true;
    }
};

/// Reads a name at the reader's position, following compression pointers; the reader ends up
/// after the name's bytes in place (after its first pointer, if any).
bool readName(Reader& reader, DnsName& name)
{
    name.clear();
    std::size_t at = reader.at;
    std::size_t resumeAt = 0; // where the reader goes on, once the first pointer is taken
    bool jumped = false;
    int jumps = 0;
    // Counts the name as it would be without compression, so labels reached through pointers add
    // up too: _oscjson, _tcp, local makes 1 + 9 + 5 + 6 = 21.
    std::size_t nameBytes = 1; // the root's zero byte
    for (;;) {
        if (at >= reader.size)
            return false;
        const std::uint8_t length = reader.data[at];
        if (length == 0) {
            reader.at = jumped ? resumeAt : at + 1;
            return true;
        }
        if ((length & 0xC0) == 0xC0) {
            // A pointer needs its second byte. Counting the jumps ends a chain that leads back to
            // itself, which adds no label and so would never reach the name bound.
            if (at + 1 >= reader.size || ++jumps > kMostPointerJumps)
                return false;
            // Only the first pointer sets where reading resumes; later ones lie wherever the first
            // one led.
            if (!jumped)
                resumeAt = at + 2;
            jumped = true;
            // The low 14 bits are an offset from the message's start: bytes C0 0C give 12, the
            // first byte after the header.
            at = static_cast<std::size_t>(length & 0x3F) << 8 | reader.data[at + 1];
            continue;
        }
        if ((length & 0xC0) != 0) // the two reserved label kinds
            return false;
        if (reader.size - at - 1 < length)
            return false;
        nameBytes += 1 + length;
        if (nameBytes > kMostNameBytes)
            return false;
        name.emplace_back(reinterpret_cast<const char*>(reader.data + at + 1), length);
        at += 1 + length;
    }
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool sameDnsName(const DnsName& a, const DnsName& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (std::size_t j = 0; j < a[i].size(); ++j)
            if (lowerAscii(a[i][j]) != lowerAscii(b[i][j]))
                return false;
    }
    return true;
}

std::vector<std::uint8_t> buildMdnsQuery(const std::vector<DnsQuestion>& questions)
{
    std::vector<std::uint8_t> out;
    putU16(out, 0); // id: multicast DNS answers carry none
    putU16(out, 0); // flags: a standard query
    putU16(out, static_cast<std::uint16_t>(questions.size()));
    putU16(out, 0); // answers
    putU16(out, 0); // authority
    putU16(out, 0); // additional
    for (const DnsQuestion& question : questions) {
        std::size_t nameBytes = 1;
        for (const std::string& label : question.name) {
            nameBytes += 1 + label.size();
            // An empty label would write a zero byte and end the name early, and a length over 63
            // would run into the top two bits, which mark pointers and reserved kinds.
            if (label.empty() || label.size() > kMostLabelBytes || nameBytes > kMostNameBytes)
                return {};
            out.push_back(static_cast<std::uint8_t>(label.size()));
            out.insert(out.end(), label.begin(), label.end());
        }
        out.push_back(0);
        putU16(out, question.type);
        putU16(out, kUnicastResponseBit | kClassIn);
    }
    return out;
}

bool parseDnsMessage(const std::uint8_t* data, std::size_t size, DnsMessage& out)
{
    out = DnsMessage{};
    // With the twelve header bytes known to be there, the six reads below cannot fail, so their
    // results are not tested.
    if (size < kHeaderBytes)
        return false;
    Reader reader{data, size};
    std::uint16_t id = 0, flags = 0, questions = 0, answers = 0, authority = 0, additional = 0;
    reader.u16(id);
    reader.u16(flags);
    reader.u16(questions);
    reader.u16(answers);
    reader.u16(authority);
    reader.u16(additional);
    out.isResponse = (flags & 0x8000) != 0;

    DnsName name;
    for (unsigned i = 0; i < questions; ++i) {
        std::uint16_t type = 0, klass = 0;
        if (!readName(reader, name) || !reader.u16(type) || !reader.u16(klass))
            return false;
    }
    const unsigned records = unsigned{answers} + authority + additional;
    for (unsigned i = 0; i < records; ++i) {
        DnsRecord record;
        std::uint16_t klass = 0, dataLength = 0;
        if (!readName(reader, record.name) || !reader.u16(record.type) || !reader.u16(klass) ||
            !reader.u32(record.ttl) || !reader.u16(dataLength) || !reader.has(dataLength))
            return false;
        const std::size_t dataEnd = reader.at + dataLength;
        // With 2 answers and 1 authority record, index 2 is in the authority section and index 3
        // is already an additional record.
        const bool inAuthority = i >= answers && i < unsigned{answers} + authority;
        // The mask drops the cache-flush bit, so a class of 0x8001 counts as IN just like 0x0001.
        const bool wanted = !inAuthority && (klass & ~kUnicastResponseBit) == kClassIn &&
                            (record.type == kDnsTypeA || record.type == kDnsTypePtr ||
                             record.type == kDnsTypeSrv);
        if (wanted) {
            // The record's own bytes must hold its data; a name in it may point elsewhere.
            Reader inData{data, dataEnd, reader.at};
            // inData ends at dataEnd but keeps the message's own start, so a pointer can reach
            // names written earlier, while one to dataEnd or beyond fails.
            bool fits = false;
            if (record.type == kDnsTypeA)
                fits = dataLength == 4 && inData.u32(record.address);
            else if (record.type == kDnsTypePtr)
                fits = readName(inData, record.target) && inData.at == dataEnd;
            else {
                std::uint16_t priority = 0, weight = 0;
                fits = inData.u16(priority) && inData.u16(weight) && inData.u16(record.port) &&
                       readName(inData, record.target) && inData.at == dataEnd;
            }
            if (!fits)
                return false;
            // Records past the limit are still parsed in full, so a malformed one among them fails
            // the message all the same.
            if (out.records.size() < kMostDnsRecords)
                out.records.push_back(std::move(record));
        }
        // inData advanced a position of its own and unwanted data was not read at all, so the step
        // over the data happens here for both.
        reader.at = dataEnd;
    }
    return true;
}
