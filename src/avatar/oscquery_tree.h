#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// One parameter of the avatar: its name below /avatar/parameters/ ("OSClstrk/LeftFoot") and its
/// OSC type tags ("T", "i", "f").
struct AvatarParameterNode {
    std::string name;
    std::string type;
};

/// What the check needs of the avatar application's tree.
struct OscQueryAvatarTree {
    bool hasAvatarParameters = false;
    std::string avatarId;
    std::size_t parameterCount = 0;
    /// Only the parameters whose names start with OSClstrk in any letter case.
    std::vector<AvatarParameterNode> ourPrefixParameters;
};
