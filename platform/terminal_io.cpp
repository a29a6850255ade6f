#include "platform/terminal_io.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/ioctl.h>
#include <termios.h>

// The kernel's struct termios2 (asm/termbits.h, whose struct termios would
// clash with the C library's). Its size is part of the request numbers
// TCGETS2 and TCSETS2, so a layout the kernel does not have is refused by
// the kernel, not misread.
struct termios2 {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};

namespace {

int request(int fd, unsigned long code, termios2 &line)
{
    while (::ioctl(fd, code, &line) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace

int writeTerminal(int fd, const termios &tio, int baud)
{
    termios2 line{};
    line.c_iflag = tio.c_iflag;
    line.c_oflag = tio.c_oflag;
    line.c_cflag = tio.c_cflag;
    line.c_lflag = tio.c_lflag;
    line.c_line = tio.c_line;
    std::memcpy(line.c_cc, tio.c_cc, sizeof line.c_cc);
    // Read by the kernel where the speed code is BOTHER; for a code, the
    // kernel goes by the code.
    line.c_ispeed = speed_t(baud);
    line.c_ospeed = speed_t(baud);
    return request(fd, TCSETS2, line);
}

int readTerminal(int fd, termios &tio, int &baud)
{
    termios2 line{};
    if (const int error = request(fd, TCGETS2, line); error != 0)
        return error;
    tio = termios{};
    tio.c_iflag = line.c_iflag;
    tio.c_oflag = line.c_oflag;
    tio.c_cflag = line.c_cflag;
    tio.c_lflag = line.c_lflag;
    tio.c_line = line.c_line;
    std::memcpy(tio.c_cc, line.c_cc, sizeof line.c_cc);
    // The kernel keeps the rate of a speed code here too.
    baud = line.c_ospeed > speed_t(INT_MAX) ? INT_MAX : int(line.c_ospeed);
    return 0;
}
