// Any bytes as an OSCQuery server's JSON, in pieces whose size the first byte picks: what the
// readers keep stays within its bounds, and the pieces' size changes nothing.

#include "avatar/oscquery_tree.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkText(const std::string& text)
{
    check(text.size() <= kMostKeptTextBytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // From 1 to 64 bytes, so a token of the JSON can be split at any place.
    const std::size_t pieceBytes = 1 + data[0] % 64;
    const std::string_view json(reinterpret_cast<const char*>(data + 1), size - 1);

    OscQueryAvatarTree tree;
    const OscQueryRead read = readAvatarTree(jsonTextSource(json, pieceBytes), tree);
    check(read.ok == read.reason.empty());
    // The bounds are checked whether or not the read succeeded, so a tree left half filled has to
    // keep them too.
    check(tree.ourPrefixParameters.size() <= kMostKeptParameters);
    // parameterCount also counts parameters without our prefix, which are not kept, so it can be
    // larger than the list.
    check(tree.ourPrefixParameters.size() <= tree.parameterCount);
    checkText(tree.avatarId);
    for (const AvatarParameterNode& parameter : tree.ourPrefixParameters) {
        checkText(parameter.name);
        checkText(parameter.type);
        check(hasOurPrefix(parameter.name));
    }
    OscQueryAvatarTree whole;
    // One byte more than the text makes it a single piece, and keeps the size above zero when the
    // text is empty. The result must match the read in small pieces, down to the reason of a
    // failure.
    const OscQueryRead wholeRead = readAvatarTree(jsonTextSource(json, json.size() + 1), whole);
    check(wholeRead.reason == read.reason && whole.parameterCount == tree.parameterCount &&
          whole.avatarId == tree.avatarId &&
          whole.ourPrefixParameters.size() == tree.ourPrefixParameters.size());

    OscQueryHostInfo info;
    // The same text goes to the other two readers, whatever the tree reader made of it.
    const OscQueryRead infoRead = readHostInfo(jsonTextSource(json, pieceBytes), info);
    check(infoRead.ok == infoRead.reason.empty());
    checkText(info.name);
    checkText(info.oscIp);
    checkText(info.oscTransport);

    std::string id;
    const OscQueryRead idRead = readAvatarId(jsonTextSource(json, pieceBytes), id);
    check(idRead.ok == idRead.reason.empty());
    checkText(id);
    return 0;
}
