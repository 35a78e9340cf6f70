#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// When a record named by trackwatch began, from its name: "trackwatch-20261222-190405.jsonl"
/// is {"20261222-190405", 1}, and "trackwatch-20261222-190405-3.jsonl", the third session
/// started in that second, {"20261222-190405", 3}. Ordered so that the newer is greater.
struct RecordNameTime {
    std::string stamp;
    unsigned long number = 1;
    bool operator<(const RecordNameTime& other) const
    {
        return stamp != other.stamp ? stamp < other.stamp : number < other.number;
    }
};

/// The time in a file name of that form, or nothing for any other name.
std::optional<RecordNameTime> recordNameTime(std::string_view fileName);

/// The newest record in `folder` (UTF-8) by the time in its name, as a path in UTF-8; "" when
/// the folder holds none.
std::string newestRecordIn(const std::string& folder);

/// Every record in `folder` by the time in its name, the newest first, as paths in UTF-8.
std::vector<std::string> recordsNewestFirst(const std::string& folder);
