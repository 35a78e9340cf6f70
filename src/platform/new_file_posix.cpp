/*
 * Creates, opens and removes files with direct POSIX calls, so that the check for a taken name and
 * the creation are one step. Paths go to the system as the bytes given, with no conversion.
 */
#include "platform/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::FILE* createNewFileForAppend(const std::filesystem::path& path, bool& alreadyExists)
{
    alreadyExists = false;
    // O_EXCL also refuses a link of that name, dangling or not, rather than following it.
    const int descriptor =
        open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        alreadyExists = errno == EEXIST;
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "ab");
    if (file == nullptr) {
        // close and unlink may overwrite errno, so fdopen's reason is kept across them. The file
        // was created just above, so removing it loses nobody's data.
        const int error = errno;
        close(descriptor);
        unlink(path.c_str());
        errno = error;
    }
    return file;
}

void removeAtOnce(const std::filesystem::path& path, bool folder)
{
    if ((folder ? rmdir(path.c_str()) : unlink(path.c_str())) != 0) {
    }
}

std::FILE* openFileForAppend(const std::filesystem::path& path)
{
    return std::fopen(path.c_str(), "ab");
}

std::filesystem::path pathFromArgument(const std::string& utf8)
{
    return std::filesystem::path(utf8);
}
