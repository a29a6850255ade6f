#include "tests/support/pty_pair.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    int near = -1;
    if (openpty(&m_far, &near, name, &raw, nullptr) != 0) {
        m_far = -1;
        return;
    }
    m_path = QString::fromLocal8Bit(name);
    // The program opens the line by its path; this end is not needed.
    ::close(near);
    fcntl(m_far, F_SETFL, fcntl(m_far, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    closeFar();
}

bool PtyPair::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_far, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd p{m_far, POLLOUT, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return false;
    }
    return true;
}

QByteArray PtyPair::read(qsizetype count, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    QByteArray got;
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{m_far, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            break;
        char buf[65536];
        const ssize_t n = ::read(m_far, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    return got;
}

QByteArray PtyPair::readAvailable()
{
    QByteArray got;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(m_far, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    return got;
}

bool PtyPair::farAttributes(termios *tio) const
{
    return tcgetattr(m_far, tio) == 0;
}

void PtyPair::closeFar()
{
    if (m_far >= 0) {
        ::close(m_far);
        m_far = -1;
    }
}
