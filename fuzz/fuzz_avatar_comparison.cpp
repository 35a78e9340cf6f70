// Any bytes as an avatar's parameters and as its stored configuration: both come from the avatar
// application, which may hand over whatever an avatar's creator named things.
//
// The input is split at its first NUL: before it, parameters one a line ("name<TAB>type"); after
// it, the stored configuration's JSON. The first byte picks the words.

#include "avatar/avatar_comparison.h"
#include "avatar/stored_config.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const SentWords words{(data[0] & 1) != 0, (data[0] & 2) != 0};
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = text.find('\0');
    const std::string_view list = text.substr(0, split);
    const std::string_view json = split == std::string_view::npos ? "" : text.substr(split + 1);

    std::vector<AvatarParameterNode> avatar;
    for (std::string_view rest = list; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        const std::size_t tab = line.find('\t');
        avatar.push_back({std::string(line.substr(0, tab)),
                          tab == std::string_view::npos ? "" : std::string(line.substr(tab + 1))});
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    StoredAvatarConfig stored;
    stored.found = parseStoredAvatarConfig(json, stored.inputAddresses);
    stored.path = "stored.json";

    const AvatarComparison comparison = compareAvatar(avatar, words, stored);
    // Never more taken than sent, and the lines always begin with the count.
    if (comparison.takes > comparison.sends || comparison.sends != parametersSentUnder(words))
        std::abort();
    const std::string id = std::string(list.substr(0, 64));
    const std::vector<std::string> lines = avatarLines(id, comparison, stored.path);
    if (lines.empty() || lines[0].find(" parameters trackwatch sends") == std::string::npos)
        std::abort();
    // What is shown of a text from outside carries no byte a terminal acts on.
    for (const std::string& line : lines)
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                std::abort();
    return 0;
}
