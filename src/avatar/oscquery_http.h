#pragma once

#include "avatar/oscquery_tree.h"
#include "avatar/service_search.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The avatar check's requests to an OSCQuery server. Each is one HTTP/1.1 GET on a connection
// of its own, at most 2 s in all (the connect included) and 8 MB of body, read as it arrives
// (see oscquery_tree.h for what is kept). A failure's reason is a few words for the line
// "OSCQuery at <host>:<port>: <reason>", holding nothing of what the server sent: cannot
// connect, no connection or no complete answer within 2 s, closed the connection, bad HTTP,
// HTTP status N, answer larger than 8 MB, bad JSON, JSON nested deeper than 64, a tree without
// /avatar. `host` is dotted IPv4 (or "localhost").

constexpr int kOscQueryRequestMs = 2000;

/// Reads "HOST:PORT" as --osc reads its destination (dotted IPv4 or localhost, a port of 1 to
/// 65535), for --oscquery; the service's instance is empty.
std::optional<OscQueryService> parseOscQueryAddress(std::string_view text);

/// GET /?HOST_INFO
OscQueryRead fetchHostInfo(const std::string& host, std::uint16_t port, OscQueryHostInfo& out);
/// GET /
OscQueryRead fetchAvatarTree(const std::string& host, std::uint16_t port, OscQueryAvatarTree& out);
/// GET /avatar/change: the current avatar's id.
OscQueryRead fetchAvatarId(const std::string& host, std::uint16_t port, std::string& id);

/// The same reads over a whole response's bytes (head and body) in memory, handed on in pieces
/// of `pieceBytes`, as they would come from the connection; for tests and fuzzing.
enum class OscQueryRequest { hostInfo, avatarTree, avatarId };
struct OscQueryAnswer {
    OscQueryHostInfo hostInfo;
    OscQueryAvatarTree tree;
    std::string avatarId;
};
OscQueryRead readOscQueryResponse(OscQueryRequest request, std::string_view response,
                                  std::size_t pieceBytes, OscQueryAnswer& out);
