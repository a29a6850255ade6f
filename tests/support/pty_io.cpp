/*
 * Moves bytes through a non-blocking descriptor, with poll() bounding each wait. writeAllTo()
 * carries on after partial writes, readFrom() works against one overall deadline, and
 * readWaiting() stops at the first read that yields nothing.
 */
#include "tests/support/pty_io.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

bool writeAllTo(int fd, QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const ssize_t n = ::write(fd, bytes.data(), size_t(bytes.size()));
        if (n > 0) {
            bytes = bytes.sliced(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // Reached when the line is full or the call was interrupted; the five seconds start anew
        // at each wait.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
    }
    return true;
}

QByteArray readFrom(int fd, qsizetype count, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    QByteArray got;
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            break;
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        // One read may bring more than was missing, so the result can be longer than count.
        got.append(buf, n);
    }
    return got;
}

QByteArray readWaiting(int fd)
{
    QByteArray got;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    return got;
}
