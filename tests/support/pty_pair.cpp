/*
 * Opens a raw pseudo-terminal pair, keeps the far descriptor and the other end's path, and passes
 * reads and writes on to the pty_io helpers. m_far is -1 when opening failed and after closeFar().
 */
#include "tests/support/pty_pair.h"

#include "tests/support/pty_io.h"

#include <fcntl.h>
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
    // The pty_io helpers rely on this: readWaiting() would otherwise block on an empty line.
    fcntl(m_far, F_SETFL, fcntl(m_far, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    closeFar();
}

bool PtyPair::write(const QByteArray &bytes)
{
    return writeAllTo(m_far, bytes);
}

QByteArray PtyPair::read(qsizetype count, std::chrono::milliseconds timeout)
{
    return readFrom(m_far, count, timeout);
}

QByteArray PtyPair::readAvailable()
{
    return readWaiting(m_far);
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
