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

/// Opens the file `path` names to be appended to, never creating one: nullptr with errno ENOENT
/// when there is none, another errno for any other failure.
std::FILE* openExistingFileForAppend(const std::filesystem::path& path);

/// Removes a file, or a folder when it is empty, with one system call and nothing else: safe in
/// a signal handler on POSIX. Failures are ignored. (On Windows an open file goes once its last
/// handle is closed, which needs it opened for sharing deletion, as createNewFileForAppend does.)
void removeAtOnce(const std::filesystem::path& path, bool folder);

/// A file being written before anyone may see it: it gets its name (nameHiddenFile) only once
/// what it must hold from the start is in it, so that no one ever finds it empty or half made.
struct HiddenFile {
    std::FILE* file = nullptr;
    /// The name it has meanwhile, in the folder it is to be named in; empty where the system
    /// makes files with no name at all (Linux), which vanish with the process.
    std::filesystem::path temporaryName;
};

/// A hidden file in `folder`, opened to be appended to. `file` is nullptr on failure, with the
/// reason in errno.
HiddenFile createHiddenFile(const std::filesystem::path& folder);

/// Gives the hidden file the name `path` in the same folder, never replacing a file there:
/// 0, EEXIST when the name is taken (by anything, a dangling link too), or another errno.
int nameHiddenFile(HiddenFile& hidden, const std::filesystem::path& path);

/// Closes a hidden file that never got its name, and removes it.
inline void discardHiddenFile(HiddenFile& hidden)
{
    if (hidden.file != nullptr)
        std::fclose(hidden.file);
    hidden.file = nullptr;
    if (!hidden.temporaryName.empty())
        removeAtOnce(hidden.temporaryName, false);
    hidden.temporaryName.clear();
}

/// Holds `file` for as long as it stays open, against other processes that ask the same
/// (flock on POSIX; on Windows a lock on a byte far past any end, so readers read on).
enum class SessionHold { Held, HeldByAnother, NotSupported };
SessionHold holdForSession(std::FILE* file);

/// Whether `path` still names the open `file`: no longer when the file was removed (or, on
/// Windows, is being), or when the name was moved away (renamed, as log rotation does) and the
/// path names another file or none.
enum class PathNames { TheFile, NothingNow, AnotherFile };
PathNames whatPathNames(std::FILE* file, const std::filesystem::path& path, bool& fileRemoved);

/// Writes `text` to `file` with one system call only if that cannot wait (a pipe with room; a
/// disk file always): for an end that must not wait on a file. Async-signal-safe on POSIX.
void writeFileIfItTakesIt(std::FILE* file, const char* text, std::size_t length);
