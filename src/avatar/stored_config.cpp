/*
 * Finds an avatar's stored JSON file and pulls the input addresses out of it.
 * readStoredAvatarConfig checks the id, looks for that file name in the avatar folders under the
 * given roots, keeps the most recently written match, reads it within a size limit and hands the
 * text to a streaming parser, whose handler collects addresses without building a document tree.
 * File system errors land in error codes, so a folder or file that cannot be examined is passed
 * over.
 */
#include "avatar/stored_config.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Counts objects and arrays open at once: the 64th still opens, the 65th ends the parse.
constexpr std::size_t kMostDepth = 64;

bool isLowerHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

/// The folders below LocalLow named `<maker>/<application>/OSC/usr_*/Avatars`, whatever the
/// maker and the application are called.
std::vector<fs::path> avatarFolders(const fs::path& localLow)
{
    std::vector<fs::path> folders;
    std::error_code error;
    // A folder that cannot be listed, or a plain file in its place, ends only its own level's
    // loop: each level has its own error code, so the levels above go on. The one
    // default-constructed end serves all three loops.
    for (fs::directory_iterator maker(localLow, error), end; !error && maker != end;
         maker.increment(error)) {
        std::error_code makerError;
        for (fs::directory_iterator application(maker->path(), makerError);
             !makerError && application != end; application.increment(makerError)) {
            const fs::path osc = application->path() / "OSC";
            std::error_code userError;
            for (fs::directory_iterator user(osc, userError); !userError && user != end;
                 user.increment(userError)) {
                if (user->path().filename().u8string().rfind("usr_", 0) != 0)
                    continue;
                const fs::path avatars = user->path() / "Avatars";
                std::error_code notThere;
                if (fs::is_directory(avatars, notThere))
                    folders.push_back(avatars);
            }
        }
    }
    return folders;
}

/// Keeps the strings at parameters[*].input.address, and fails past the depth allowed.
class StoredConfigReader : public nlohmann::json::json_sax_t {
public:
    explicit StoredConfigReader(std::vector<std::string>& addresses) : addresses_(addresses) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool binary(binary_t&) override { return value(); }
    bool string(string_t& text) override
    {
        if (atInputAddress())
            addresses_.push_back(text);
        return value();
    }
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override
    {
        // Replaces the previous member's name, so the innermost frame names the member whose value
        // comes next. A key comes only inside an open object, so there is a frame to take it.
        frames_.back().key = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override
    {
        // Makes sax_parse return false for malformed text instead of throwing.
        return false;
    }

private:
    // One open object or array; the key is the member last named in it and stays empty for an
    // array.
    struct Frame {
        bool object;
        std::string key;
    };

    bool value() { return true; }
    bool open(bool object)
    {
        if (frames_.size() >= kMostDepth)
            return false;
        frames_.push_back({object, {}});
        return true;
    }
    bool close()
    {
        frames_.pop_back();
        return true;
    }
    /// {"parameters": [{"input": {"address": here}}]}
    bool atInputAddress() const
    {
        // The size is tested first, which keeps the indexing in range and turns away an "address"
        // nested deeper. One under "output" fails on the key of the third frame.
        return frames_.size() == 4 && frames_[0].object && frames_[0].key == "parameters" &&
               !frames_[1].object && frames_[2].object && frames_[2].key == "input" &&
               frames_[3].object && frames_[3].key == "address";
    }

    std::vector<std::string>& addresses_;
    std::vector<Frame> frames_;
};

bool readBounded(const fs::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // One byte more than the limit is asked for, so that a larger file shows itself by its size
    // and is refused, not cut short.
    text.assign(kMostStoredConfigBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    // Reaching the end early sets eofbit and failbit, which is the usual case here, so only badbit
    // counts as a failed read.
    return !file.bad() && text.size() <= kMostStoredConfigBytes;
}

} // namespace

bool isStorableAvatarId(std::string_view id)
{
    constexpr std::string_view kPrefix = "avtr_";
    // 5 + 36 = 41 characters. With only hex digits and dashes after the prefix, no path separator
    // or dot gets into the file name built from the id.
    if (id.size() != kPrefix.size() + 36 || id.substr(0, kPrefix.size()) != kPrefix)
        return false;
    const std::string_view uuid = id.substr(kPrefix.size());
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? uuid[i] != '-' : !isLowerHex(uuid[i]))
            return false;
    }
    return true;
}

bool parseStoredAvatarConfig(std::string_view json, std::vector<std::string>& inputAddresses)
{
    // Collected apart, so a parse that fails halfway leaves the caller's list as it was.
    std::vector<std::string> addresses;
    StoredConfigReader reader(addresses);
    if (!nlohmann::json::sax_parse(json.begin(), json.end(), &reader))
        return false;
    inputAddresses = std::move(addresses);
    return true;
}

StoredAvatarConfig readStoredAvatarConfig(std::string_view avatarId,
                                          const std::vector<fs::path>& localLow)
{
    StoredAvatarConfig stored;
    if (!isStorableAvatarId(avatarId))
        return stored;
    const fs::path fileName = fs::u8path(std::string(avatarId) + ".json");
    fs::path newest;
    fs::file_time_type newestTime = fs::file_time_type::min();
    for (const fs::path& folder : localLow)
        for (const fs::path& avatars : avatarFolders(folder)) {
            const fs::path candidate = avatars / fileName;
            std::error_code error;
            if (!fs::is_regular_file(candidate, error))
                continue;
            const fs::file_time_type written = fs::last_write_time(candidate, error);
            // The first match is taken whatever its time; on equal times the earlier find stays.
            if (!error && (newest.empty() || written > newestTime)) {
                newest = candidate;
                newestTime = written;
            }
        }
    std::string text;
    // Only the newest file is tried: when it cannot be read or parsed, no older one takes its
    // place.
    if (newest.empty() || !readBounded(newest, text) ||
        !parseStoredAvatarConfig(text, stored.inputAddresses))
        return stored;
    stored.found = true;
    stored.path = newest.u8string();
    return stored;
}
