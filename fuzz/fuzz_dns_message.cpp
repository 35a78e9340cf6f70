// Any bytes as a multicast DNS message from the network: parsed with every read bounded, and
// what it names goes through the round's pure part.

#include "avatar/dns_message.h"
#include "avatar/service_search.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

std::size_t wireBytes(const DnsName& name)
{
    std::size_t bytes = 1;
    for (const std::string& label : name) {
        check(!label.empty() && label.size() <= 63);
        bytes += 1 + label.size();
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DnsMessage message;
    if (!parseDnsMessage(data, size, message))
        return 0;
    check(message.records.size() <= kMostDnsRecords);
    std::vector<DnsQuestion> questions;
    for (const DnsRecord& record : message.records) {
        check(wireBytes(record.name) <= 255 && wireBytes(record.target) <= 255);
        if (questions.size() < 8)
            questions.push_back({record.name, record.type});
    }

    // Every name read can be asked for, and the query reads back.
    const std::vector<std::uint8_t> query = buildMdnsQuery(questions);
    check(!query.empty());
    DnsMessage asked;
    check(parseDnsMessage(query.data(), query.size(), asked) && !asked.isResponse &&
          asked.records.empty());

    MdnsServiceAnswers heard;
    takeMdnsAnswers(heard, message);
    takeMdnsAnswers(heard, message);
    const MdnsResolution resolution = resolveOscQueryServices(heard, {0xC0A80001});
    check(resolution.services.size() <= heard.pointers.size());
    for (const OscQueryService& service : resolution.services)
        check(service.port != 0 &&
              (service.host.rfind("127.", 0) == 0 || service.host == "192.168.0.1"));
    return 0;
}
