#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

/// The file or folder a path given on the command line (UTF-8) names. On Windows a drive without
/// a folder (`C:foo`) is the path it means, relative to that drive's current folder, made whole
/// here since the library's own path handling takes it for a name of its own; elsewhere, and for
/// every other path, the path as given.
std::filesystem::path pathFromArgument(const std::string& utf8);

/// Creates `path`, which must not exist yet, and opens it to be appended to, in one step, so
/// that two processes choosing the same name never share the file. nullptr on failure, with
/// `alreadyExists` telling a taken name (a file, a folder, a link) from any other failure, whose
/// reason is left in errno.
std::FILE* createNewFileForAppend(const std::filesystem::path& path, bool& alreadyExists);

/// Opens `path` to be appended to, created when it does not exist, as fopen's "ab" does (on
/// Windows shared for deletion too, so that removeAtOnce can take it back while it is open).
/// nullptr on failure, with the reason in errno.
std::FILE* openFileForAppend(const std::filesystem::path& path);

/// Removes a file, or a folder when it is empty, with one system call and nothing else: safe in
/// a signal handler on POSIX. Failures are ignored. (On Windows an open file goes once its last
/// handle is closed, which needs it opened for sharing deletion, as createNewFileForAppend does.)
void removeAtOnce(const std::filesystem::path& path, bool folder);
