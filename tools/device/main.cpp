// korvela-device: a simulated device at the far end of a serial line, on a
// pseudo-terminal, for people without the device and for tests.

#include "tools/device/options.h"
#include "tools/device/receive_log.h"
#include "tools/device/responder.h"
#include "version.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using SteadyTime = std::chrono::steady_clock;

// While nobody has the line open, the master reports a hang-up on every
// poll; the device then looks this often for the first open.
constexpr std::chrono::milliseconds kOpenCheck{10};

enum ExitStatus { Ok = 0, Failed = 1, BadUsage = 2 };

void say(const QString &message)
{
    std::fprintf(stderr, "korvela-device: %s\n", qPrintable(message));
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A symbolic link to the line that lives as long as the device does.
class LineLink
{
public:
    ~LineLink() { remove(); }

    bool create(const QString &linkPath, const QByteArray &target, QString *error)
    {
        const QByteArray path = QFile::encodeName(linkPath);
        struct stat st {
        };
        if (lstat(path.constData(), &st) == 0 && !S_ISLNK(st.st_mode)) {
            *error = QStringLiteral("%1 exists and is not a symbolic link").arg(linkPath);
            return false;
        }
        // A link left behind by a device that was killed is replaced in one
        // step, so that a program looking for the line never sees it missing.
        const QByteArray temporary = path + ".korvela-device-" + QByteArray::number(getpid());
        if (symlink(target.constData(), temporary.constData()) != 0 ||
            rename(temporary.constData(), path.constData()) != 0) {
            *error = QStringLiteral("cannot create %1: %2").arg(linkPath, systemError());
            unlink(temporary.constData());
            return false;
        }
        m_path = path;
        m_target = target;
        return true;
    }

    // Only a link that still points at this device's line is removed: another
    // device may have taken the name over since.
    void remove()
    {
        if (m_path.isEmpty())
            return;
        char target[4096];
        const ssize_t n = readlink(m_path.constData(), target, sizeof target);
        if (n >= 0 && QByteArrayView(target, n) == m_target)
            unlink(m_path.constData());
        m_path.clear();
    }

private:
    QByteArray m_path;
    QByteArray m_target;
};

// The device's end of the pseudo-terminal and the loop that serves it: one
// poll for receiving, sending and the signals that end the device, so that a
// reply waiting for a slow reader never stops the device from receiving.
class DeviceLine
{
public:
    DeviceLine(Responder &responder, ReceiveLog &log, bool exitOnClose)
        : m_responder(responder), m_log(log), m_exitOnClose(exitOnClose)
    { }

    ~DeviceLine()
    {
        for (int fd : {m_master, m_slave, m_signals}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    bool open(QString *error)
    {
        sigset_t ending;
        sigemptyset(&ending);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&ending, s);
        if (sigprocmask(SIG_BLOCK, &ending, nullptr) != 0 ||
            (m_signals = signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK)) < 0) {
            *error = QStringLiteral("cannot watch for signals: %1").arg(systemError());
            return false;
        }

        char name[256] = {};
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
            *error = QStringLiteral("cannot open a pseudo-terminal: %1").arg(systemError());
            return false;
        }
        m_path = name;
        fcntl(m_master, F_SETFD, FD_CLOEXEC);
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);

        // Holding the program's end open ourselves keeps the line from hanging
        // up when the program closes it; to notice the program closing it, the
        // device must not hold it.
        if (m_exitOnClose) {
            ::close(m_slave);
            m_slave = -1;
        }
        return true;
    }

    QByteArray path() const { return m_path; }

    ExitStatus run()
    {
        bool opened = !m_exitOnClose;
        for (;;) {
            if (!opened) {
                switch (waitForOpen()) {
                case Wait::Ended:
                    return Ok;
                case Wait::Failed:
                    return Failed;
                case Wait::Opened:
                    opened = true;
                    break;
                case Wait::NotYet:
                    continue;
                }
            }

            pollfd fds[2] = {
                {m_signals, POLLIN, 0},
                {m_master, short(POLLIN | (m_responder.hasOutput() ? POLLOUT : 0)), 0},
            };
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                say(QStringLiteral("poll failed: %1").arg(systemError()));
                return Failed;
            }
            if (fds[0].revents != 0) {
                // Bytes that came with the signal still belong in the log.
                receive();
                return endedBySignal();
            }

            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (receive() == Line::HungUp)
                    return hungUp();
            }
            if (fds[1].revents & POLLOUT) {
                if (send() == Line::HungUp)
                    return hungUp();
            }
        }
    }

private:
    enum class Wait { NotYet, Opened, Ended, Failed };
    enum class Line { Open, HungUp };

    Wait waitForOpen()
    {
        pollfd master{m_master, POLLIN, 0};
        if (::poll(&master, 1, 0) < 0 && errno != EINTR)
            return Wait::Failed;
        // Bytes waiting mean the program opened the line, even if it is gone
        // again; they are read by the main loop before it sees the hang-up.
        if (!(master.revents & POLLHUP) || (master.revents & POLLIN))
            return Wait::Opened;
        pollfd ending{m_signals, POLLIN, 0};
        if (::poll(&ending, 1, int(kOpenCheck.count())) > 0) {
            endedBySignal();
            return Wait::Ended;
        }
        return Wait::NotYet;
    }

    Line receive()
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                const auto at = SteadyTime::now() - m_start;
                m_responder.receive(m_log.take(QByteArrayView(buf, n), at));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return Line::Open;
            // EIO: the last holder of the program's end closed it.
            return Line::HungUp;
        }
    }

    Line send()
    {
        for (;;) {
            const QByteArrayView out = m_responder.pendingOutput();
            if (out.isEmpty())
                return Line::Open;
            const ssize_t n = ::write(m_master, out.data(), size_t(out.size()));
            if (n > 0) {
                m_responder.sent(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return Line::Open;
            return Line::HungUp;
        }
    }

    ExitStatus hungUp()
    {
        if (m_exitOnClose) {
            say(QStringLiteral("the line was closed; ending"));
            return Ok;
        }
        say(QStringLiteral("the line hung up unexpectedly"));
        return Failed;
    }

    ExitStatus endedBySignal()
    {
        signalfd_siginfo info{};
        if (::read(m_signals, &info, sizeof info) == ssize_t(sizeof info))
            say(QStringLiteral("ending on %1").arg(QString::fromLocal8Bit(strsignal(int(info.ssi_signo)))));
        return Ok;
    }

    Responder &m_responder;
    ReceiveLog &m_log;
    bool m_exitOnClose = false;
    int m_master = -1;
    int m_slave = -1;
    int m_signals = -1;
    QByteArray m_path;
    SteadyTime::time_point m_start = SteadyTime::now();
};

} // namespace

int main(int argc, char *argv[])
{
    // A test that stops reading our standard error must not kill the device
    // before it has completed its log.
    std::signal(SIGPIPE, SIG_IGN);

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ParsedOptions parsed = parseDeviceOptions(arguments);
    if (!parsed.options) {
        say(parsed.error + QStringLiteral(" (see --help)"));
        return BadUsage;
    }
    const DeviceOptions &options = *parsed.options;
    if (options.help) {
        std::fputs(qPrintable(deviceHelpText()), stdout);
        return Ok;
    }
    if (options.version) {
        std::printf("korvela-device %s\n", kKorvelaVersion);
        return Ok;
    }

    QByteArray image = sampleImage();
    if (!options.imagePath.isEmpty()) {
        QFile file(options.imagePath);
        if (!file.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("cannot read the image %1: %2").arg(options.imagePath, file.errorString()));
            return Failed;
        }
        image = file.readAll();
        if (image.isEmpty()) {
            say(QStringLiteral("the image %1 is empty").arg(options.imagePath));
            return Failed;
        }
    }

    ReceiveLog log(options.minGap);
    QString error;
    if (!options.logPath.isEmpty() && !log.open(options.logPath, &error)) {
        say(QStringLiteral("cannot write the log %1: %2").arg(options.logPath, error));
        return Failed;
    }

    Responder responder(std::move(image));
    DeviceLine line(responder, log, options.exitOnClose);
    if (!line.open(&error)) {
        say(error);
        return Failed;
    }
    LineLink link;
    if (!options.linkPath.isEmpty() && !link.create(options.linkPath, line.path(), &error)) {
        say(error);
        return Failed;
    }

    std::fprintf(stdout, "%s\n", line.path().constData());
    std::fflush(stdout);
    say(QStringLiteral("serving on %1%2")
            .arg(QString::fromLocal8Bit(line.path()),
                 options.linkPath.isEmpty() ? QString()
                                            : QStringLiteral(" (also %1)").arg(options.linkPath)));

    const ExitStatus status = line.run();

    link.remove();
    log.finish();
    say(QStringLiteral("received %1 bytes, dropped %2").arg(log.total()).arg(log.dropped()));
    return status;
}
