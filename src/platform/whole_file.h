#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

/// What became of reading a file whole.
enum class WholeFileRead { Read, Missing, TooLarge, Failed };

/// Reads `path` whole into `text` when it holds at most `maxBytes`; on Failed, `reason` is the
/// system's word for why (as strerror gives it).
WholeFileRead readWholeFile(const std::filesystem::path& path, std::size_t maxBytes,
                            std::string& text, std::string& reason);

/// Replaces `path` with `text` whole: written to `<path>.tmp`, flushed to the disk, then
/// renamed over it, so the file is always either the old text or the new one, whenever the
/// process ends. False with `reason` when that failed; the old file is then as it was.
bool replaceWholeFile(const std::filesystem::path& path, std::string_view text,
                      std::string& reason);
