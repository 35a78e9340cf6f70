// The avatar check's network side against real peers, for the end-to-end tests: one search
// round, then the three reads of each service found, or of the one given. One JSON object a
// line on standard output:
//   oscquery_probe search ROUND_MS [ALSO_LOCAL_HOST...]
//   oscquery_probe read HOST:PORT

#include "avatar/oscquery_http.h"
#include "avatar/service_search.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Keeps each object on one line: an indent of -1 adds no line breaks, and those inside strings are
// escaped. Peers may send text that is not UTF-8; the replace handler turns bad bytes into U+FFFD
// where the default one would throw.
void print(const Json& line)
{
    const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::printf("%s\n", text.c_str());
    // A reader on a pipe gets each line at once, not when the buffer fills.
    std::fflush(stdout);
}

void failed(const char* read, const OscQueryRead& result)
{
    print({{"failed", read}, {"reason", result.reason}});
}

// The three reads do not depend on each other: a failed one prints its reason and the next still
// runs. Each service thus gives three lines in a fixed order. They do not name the service, so a
// reader has to match them by position.
void readService(const OscQueryService& service)
{
    OscQueryHostInfo info;
    const OscQueryRead hostInfo = fetchHostInfo(service.host, service.port, info);
    if (hostInfo.ok)
        print({{"host_info",
                {{"name", info.name}, {"osc_ip", info.oscIp}, {"osc_port", info.oscPort},
                 {"osc_transport", info.oscTransport}}}});
    else
        failed("host_info", hostInfo);

    OscQueryAvatarTree tree;
    const OscQueryRead treeRead = fetchAvatarTree(service.host, service.port, tree);
    if (treeRead.ok) {
        // Made an array from the start, so that an empty list prints as [] and not as null.
        Json parameters = Json::array();
        for (const AvatarParameterNode& parameter : tree.ourPrefixParameters)
            parameters.push_back({parameter.name, parameter.type});
        print({{"tree",
                {{"has_avatar_parameters", tree.hasAvatarParameters}, {"avatar_id", tree.avatarId},
                 {"parameter_count", tree.parameterCount}, {"ours", parameters}}}});
    } else {
        failed("tree", treeRead);
    }

    std::string id;
    const OscQueryRead idRead = fetchAvatarId(service.host, service.port, id);
    if (idRead.ok)
        print({{"avatar_id", id}});
    else
        failed("avatar_id", idRead);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "search") {
        const std::vector<std::string> alsoLocal(args.begin() + 2, args.end());
        const std::vector<OscQueryService> services = searchOscQueryServices(
            static_cast<std::uint32_t>(std::strtoul(args[1].c_str(), nullptr, 10)), alsoLocal);
        // All services are listed before the first read, so two services give two service lines,
        // six read lines and the done line.
        for (const OscQueryService& service : services)
            print({{"service",
                    {{"instance", service.instance}, {"host", service.host}, {"port", service.port}}}});
        for (const OscQueryService& service : services)
            readService(service);
        print({{"done", services.size()}});
        // Failed reads and an empty search still end with 0; 2 is for arguments that cannot be
        // used.
        return 0;
    }
    if (args.size() == 2 && args[0] == "read") {
        const auto service = parseOscQueryAddress(args[1]);
        if (!service) {
            std::fprintf(stderr, "oscquery_probe: not HOST:PORT: %s\n", args[1].c_str());
            return 2;
        }
        readService(*service);
        print({{"done", 1}});
        return 0;
    }
    std::fprintf(stderr, "usage: oscquery_probe search ROUND_MS [HOST...] | read HOST:PORT\n");
    return 2;
}
