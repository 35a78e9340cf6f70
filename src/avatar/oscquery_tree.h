#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What the avatar check needs of an OSCQuery server's JSON, read as it arrives without building
// the tree: the JSON may be large (a tree of thousands of parameters) and comes from a server we
// do not trust, so the nesting, each text and what is kept are bounded. The texts kept are the
// server's bytes as sent (UTF-8 or not): escape them before they are shown. Every function here
// may run on any thread.

/// How a read went: `reason` says in a few words why not, for the line
/// "OSCQuery at <host>:<port>: <reason>". It holds nothing of what the server sent.
struct OscQueryRead {
    bool ok = false;
    std::string reason;
};

/// `GET /?HOST_INFO`'s fields; what is missing or of another JSON type stays empty (0).
struct OscQueryHostInfo {
    std::string name;
    std::string oscIp;
    std::string oscTransport;
    std::uint16_t oscPort = 0;
};

/// One parameter: its path below /avatar/parameters/ ("OSClstrk/LeftFoot") and its TYPE as
/// given (OSC type tags, "T" or "F" a Bool, "i" an Int, "f" a Float).
struct AvatarParameterNode {
    std::string name;
    std::string type;
};

/// What `GET /` tells of the avatar. A parameter is a node below /avatar/parameters that has a
/// string TYPE; nodes are found by the nesting of CONTENTS (the child's name is its key there,
/// as the protocol's reference builds paths), never by FULL_PATH, which is not read.
struct OscQueryAvatarTree {
    bool hasAvatarParameters = false;
    /// VALUE[0] of the node /avatar/change, when it has a string there; empty otherwise.
    std::string avatarId;
    /// Every parameter, ours or not.
    std::size_t parameterCount = 0;
    /// The parameters whose name starts with "OSClstrk" in any letter case, each name once (the
    /// first node of it), in the order their nodes end; at most kMostKeptParameters of them.
    std::vector<AvatarParameterNode> ourPrefixParameters;
};

/// Every text kept is cut to this many bytes (at a UTF-8 character's start).
constexpr std::size_t kMostKeptTextBytes = 256;
constexpr std::size_t kMostKeptParameters = 256;
/// Arrays and objects nested deeper fail the read.
constexpr int kMostJsonDepth = 64;
/// A string, number or literal longer than this fails the read, so that no single token of the
/// server's grows the parser's memory beyond it.
constexpr std::size_t kMostJsonTokenBytes = 64 * 1024;

/// The JSON text in pieces: puts the next bytes into `piece` (cleared first) and returns true;
/// an empty piece ends the text. False when the text broke off (a timeout, a closed
/// connection): the source knows why, and the read's reason is left empty for it to fill in.
using JsonSource = std::function<bool(std::string& piece)>;

/// A source over text in memory, handed on in pieces of `pieceBytes`.
JsonSource jsonTextSource(std::string_view text, std::size_t pieceBytes = 4096);

/// `GET /?HOST_INFO`: fails only when the JSON is bad or not an object.
OscQueryRead readHostInfo(const JsonSource& source, OscQueryHostInfo& out);

/// `GET /`: fails when the JSON is bad or the tree has no node /avatar.
OscQueryRead readAvatarTree(const JsonSource& source, OscQueryAvatarTree& out);

/// `GET /avatar/change`: the node's VALUE[0]; fails when the JSON is bad or that is not a string.
OscQueryRead readAvatarId(const JsonSource& source, std::string& id);

/// Whether `name` starts with "OSClstrk", letters in any case.
bool hasOurPrefix(std::string_view name);
