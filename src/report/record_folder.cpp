/*
 * Finds session records in a folder by file name alone, without opening them. The folder is listed
 * once, without its subfolders; regular files whose names parse are kept with their parsed time
 * and sorted by it. The newest record is simply the first of that list, so modification times play
 * no part.
 */
#include "record_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

bool allDigits(std::string_view text)
{
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return !text.empty();
}

} // namespace

std::optional<RecordNameTime> recordNameTime(std::string_view fileName)
{
    constexpr std::string_view kPrefix = "trackwatch-";
    constexpr std::string_view kExtension = ".jsonl";
    // The length test comes first: it keeps prefix and extension from overlapping and the
    // subtraction below from wrapping.
    if (fileName.size() < kPrefix.size() + kExtension.size() ||
        fileName.substr(0, kPrefix.size()) != kPrefix ||
        fileName.substr(fileName.size() - kExtension.size()) != kExtension)
        return std::nullopt;
    std::string_view rest =
        fileName.substr(kPrefix.size(), fileName.size() - kPrefix.size() - kExtension.size());
    // YYYYMMDD-HHMMSS, then perhaps -N.
    const std::string_view stamp = rest.substr(0, 15);
    // A short remainder gives a short stamp, so the size is tested before stamp[8] is read.
    if (stamp.size() != 15 || !allDigits(stamp.substr(0, 8)) || stamp[8] != '-' ||
        !allDigits(stamp.substr(9)))
        return std::nullopt;
    rest.remove_prefix(15);
    RecordNameTime time{std::string(stamp), 1};
    if (rest.empty())
        return time;
    // -N as the writer numbers them: no leading zero, and short enough to be a number.
    if (rest[0] != '-' || !allDigits(rest.substr(1)) || rest.size() > 10 || rest[1] == '0')
        return std::nullopt;
    // At most nine digits are left, so even 999999999 fits and stoul cannot throw.
    time.number = std::stoul(std::string(rest.substr(1)));
    return time;
}

std::vector<std::string> recordsNewestFirst(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::pair<RecordNameTime, fs::path>> found;
    for (fs::directory_iterator entry(fs::u8path(folder), error), end; !error && entry != end;
         entry.increment(error)) {
        // Separate from the loop's error, so an entry that cannot be examined is passed over
        // without ending the listing.
        std::error_code fileError;
        if (!entry->is_regular_file(fileError))
            continue;
        if (std::optional<RecordNameTime> time =
                recordNameTime(entry->path().filename().u8string()))
            found.emplace_back(std::move(*time), entry->path());
    }
    // The swapped operands give descending order; numbers compare as numbers, so -10 comes before
    // -9.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return b.first < a.first; });
    std::vector<std::string> paths;
    for (const auto& [time, path] : found)
        paths.push_back(path.u8string());
    return paths;
}

std::string newestRecordIn(const std::string& folder)
{
    const std::vector<std::string> records = recordsNewestFirst(folder);
    return records.empty() ? std::string() : records.front();
}
