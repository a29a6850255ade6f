/*
 * Asks the kernel for a terminal's speeds through termios2; the variant taking a path opens the
 * terminal briefly and hands its descriptor to the other.
 */
#include "tests/support/line_speed.h"

#include <QFile>

// The kernel's struct termios; <termios.h> has one of its own and stays out.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

std::optional<LineSpeed> lineSpeedOf(int fd)
{
    termios2 line{};
    if (::ioctl(fd, TCGETS2, &line) != 0)
        return std::nullopt;
    return LineSpeed{line.c_ospeed, line.c_ispeed, (line.c_cflag & CBAUD) == BOTHER};
}

std::optional<LineSpeed> lineSpeedAt(const QString &path)
{
    // O_NOCTTY keeps the terminal from becoming this process's controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const std::optional<LineSpeed> speed = lineSpeedOf(fd);
    ::close(fd);
    return speed;
}
