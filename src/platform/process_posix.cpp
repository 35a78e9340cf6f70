#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace {

/// How long a write at once waits for a standard output that takes nothing.
constexpr int kStandardOutputWaitMs = 50;

} // namespace

void openClosedStandardStreams()
{
    // In order, so that each open takes the lowest free number: the one being filled.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

void keepRunningWhenOutputCloses()
{
    // A reader that went away (`trackwatch | head`) would otherwise end the process at the
    // next line, with no zero datagram.
    std::signal(SIGPIPE, SIG_IGN);
}

void writeStandardOutputAtOnce(const char* text, std::size_t length)
{
    // Its reader may be gone (a closed terminal) or stopped reading (a full pipe, a paused
    // terminal): nothing depends on it, and an end must not wait for it for long.
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&output, 1, kStandardOutputWaitMs) != 1 || (output.revents & POLLOUT) == 0)
        return;
    if (write(STDOUT_FILENO, text, length) < 0) {
    }
}

void exitAtOnce(int status)
{
    _exit(status);
}

void writeStreamAtOnce(std::FILE* stream, const char* text, std::size_t length)
{
    if (write(fileno(stream), text, length) < 0) {
    }
}

int appendWholeOrNothing(std::FILE* stream, const char* text, std::size_t length)
{
    const int descriptor = fileno(stream);
    const off_t end = lseek(descriptor, 0, SEEK_END);
    std::size_t written = 0;
    while (written < length) {
        const ssize_t count = write(descriptor, text + written, length - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        const int error = count < 0 ? errno : EIO;
        if (written > 0 && end >= 0 && ftruncate(descriptor, end) != 0) {
        }
        return error;
    }
    return 0;
}

void blockSignalsOnThisThread()
{
    sigset_t all;
    sigfillset(&all);
    // Not the faults a thread raises itself: blocked, they would end the process past its
    // handlers.
    for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        sigdelset(&all, fault);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}
