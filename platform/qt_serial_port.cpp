#include "platform/qt_serial_port.h"

#include "platform/file_access.h"
#include "platform/modem_line_watch.h"
#include "platform/port_list.h"
#include "platform/terminal_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The group of a device the user may not open, by name (by number when the
// system has none for it), and whether joining it would help: a device of
// mode 600 opens for no group.
void describeGroup(const QByteArray &path, Failure &failure)
{
    struct stat node {
    };
    if (::stat(path.constData(), &node) != 0)
        return;
    failure.groupMayUse = (node.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    const long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    group entry{};
    group *found = nullptr;
    while (::getgrgid_r(node.st_gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    failure.group = found ? QString::fromLocal8Bit(found->gr_name) : QString::number(node.st_gid);
}

// NotSerialLine for a path that leads to `kind` in place of a line.
Failure notSerialLine(PathKind kind)
{
    Failure failure{Cause::NotSerialLine};
    failure.kind = kind;
    return failure;
}

// The name at the end of a chain of links that leads nowhere: the one that
// is missing.
QString missingTarget(const QString &link)
{
    // As many links as the system follows in one path.
    constexpr int kMostLinks = 40;
    QString at = QDir::cleanPath(QFileInfo(link).absoluteFilePath());
    for (int i = 0; i < kMostLinks; ++i) {
        const QFileInfo info(at);
        if (!info.isSymLink())
            break;
        at = QDir::cleanPath(info.symLinkTarget());
    }
    return at;
}

// A modem-line request the line does not know: a pseudo-terminal, a driver
// without modem lines.
bool noModemLines(int error)
{
    return error == ENOTTY || error == EINVAL;
}

Result modemLineFailure(int error)
{
    return noModemLines(error) ? Result::failed(Cause::NoModemLines)
                               : Result::failed(Cause::Other, systemError(error));
}

// The device a path leads to, through every link: one line under two names
// (a /dev/serial/by-id/ link beside /dev/ttyUSB0) is one device.
QString devicePath(const QString &path)
{
    char *real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return path;
    const QString device = QFile::decodeName(real);
    std::free(real);
    return device;
}

// The name QSerialPort gives the lock file of a device, after its path as
// given: the path without /dev/, each '/' as '_'.
QString lockFileName(const QString &device)
{
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(u'/', u'_');
    return QStringLiteral("LCK..") + name;
}

// The folders where QSerialPort, and the serial programs before it, keep
// their lock files, in QSerialPort's order.
constexpr const char *kLockFolders[] = {"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
                                        "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};

// Who holds the device's lock file, as the file says: every writer of such
// files puts the holder's process number first. The program's name is the
// one the system gives that process.
void describeHolder(const QString &device, Failure &failure)
{
    const QString name = lockFileName(device);
    for (const char *folder : kLockFolders) {
        QFile lock(QLatin1String(folder) + u'/' + name);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        bool isNumber = false;
        const qint64 pid = lock.readLine(64).trimmed().toLongLong(&isNumber);
        if (!isNumber || pid <= 0)
            return;
        failure.holderPid = pid;
        QFile program(QStringLiteral("/proc/%1/comm").arg(pid));
        if (program.open(QIODevice::ReadOnly))
            failure.holder = QString::fromLocal8Bit(program.readAll().trimmed());
        return;
    }
}

// The cause of an open(2) of a device that failed with `error`.
Cause openCause(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return Cause::PermissionDenied;
    case EBUSY:
        return Cause::Busy;
    case ENOENT:
        return Cause::NotFound;
    default:
        return Cause::Other;
    }
}

// What the system says to an opening of `line` (a device, links followed)
// that takes nothing: permission denied, held exclusively by another
// program, no terminal; nullopt when it opens as a terminal.
std::optional<Failure> refuseLine(const QString &line)
{
    const QByteArray path = QFile::encodeName(line);
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int refused = errno;
        Failure failure{openCause(refused), systemError(refused)};
        if (failure.cause == Cause::PermissionDenied)
            describeGroup(path, failure);
        else if (failure.cause == Cause::Busy)
            describeHolder(line, failure);
        return failure;
    }
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    if (!terminal)
        return notSerialLine(PathKind::CharDevice);
    return std::nullopt;
}

// A process that runs, whoever's it is.
bool processRuns(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

QtSerialPort::QtSerialPort(QString device, QObject *parent)
    : SerialPort(parent), m_device(std::move(device)), m_serial(new QSerialPort(this)),
      m_lineWatch(new ModemLineWatch(this)), m_breakTimer(new QTimer(this))
{
    m_serial->setPortName(m_device);
    connect(m_serial, &QSerialPort::readyRead, this, [this] {
        m_readSinceHangupCheck = true;
        emit inputWaiting();
    });
    connect(m_serial, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { handleError(error); });
    connect(m_lineWatch, &ModemLineWatch::changed, this, &SerialPort::modemLinesChanged);
    m_breakTimer->setSingleShot(true);
    connect(m_breakTimer, &QTimer::timeout, this, [this] {
        if (endBreak())
            emit breakEnded();
    });
}

QtSerialPort::~QtSerialPort()
{
    // Nobody is told of a break ended by the port's going.
    endBreak();
    closeDevice();
}

void QtSerialPort::setDeviceName(const QString &device)
{
    if (m_serial->isOpen())
        return;
    m_device = device;
    m_serial->setPortName(m_device);
}

Result QtSerialPort::checkDevice(const QString &device) const
{
    if (device.isEmpty())
        return Result::failed(Cause::NoDevice);
    if (std::optional<Failure> refused = refusePath(device))
        return *refused;
    const QString line = devicePath(device);
    if (QFile::encodeName(lockFileName(line)).size() > NAME_MAX)
        return Result::failed(Cause::Other, systemError(ENAMETOOLONG));
    // A lock file left by a program that has ended is no hold: the opening
    // takes it over.
    Failure locked{Cause::Busy, systemError(EBUSY)};
    describeHolder(line, locked);
    if (locked.holderPid != ::getpid() && processRuns(locked.holderPid))
        return locked;
    if (std::optional<Failure> refused = refuseLine(line))
        return *refused;
    return {};
}

QString QtSerialPort::defaultDevice()
{
    return firstListedPort();
}

Result QtSerialPort::openDevice()
{
    if (m_device.isEmpty())
        return Result::failed(Cause::NoDevice);
    // Before QSerialPort puts its lock file in place for the name.
    if (std::optional<Failure> refused = refusePath(m_device))
        return *refused;
    // QSerialPort names its lock file after the path it is given, so it is
    // given the device itself: a second program that opens the line through
    // another link finds the same lock. The operator goes on seeing the
    // name they chose.
    const QString line = devicePath(m_device);
    if (QFile::encodeName(lockFileName(line)).size() > NAME_MAX)
        return Result::failed(Cause::Other, systemError(ENAMETOOLONG));
    m_serial->setPortName(line);
    errno = 0;
    if (!m_serial->open(QIODevice::ReadWrite))
        return openFailure(line, errno);
    // No other open of the line succeeds while it is ours, whatever lock
    // files the other program keeps or does not (QSerialPort of Qt 6.4 asks
    // this too; the port does not depend on it). Root passes this check,
    // and the lock file stops it.
    if (::ioctl(int(m_serial->handle()), TIOCEXCL) != 0) {
        const int error = errno;
        m_serial->close();
        return Result::failed(Cause::Other, systemError(error));
    }
    // The event loop's poll reports a hang-up as readable, so a read watch
    // of our own hears of it without waking an idle program; QSerialPort
    // gets nothing to read then and stays silent. The watch is on a second
    // descriptor of the same open line: Qt's event loop without GLib keeps
    // one read watch per descriptor, and QSerialPort's would be replaced,
    // leaving the input unread. The write watch, on while output waits, is
    // on it too, clear of whatever QSerialPort watches on its own.
    m_watchFd = ::fcntl(int(m_serial->handle()), F_DUPFD_CLOEXEC, 0);
    if (m_watchFd < 0) {
        const int error = errno;
        m_serial->close();
        return Result::failed(Cause::Other, systemError(error));
    }
    m_hangupWatch = new QSocketNotifier(m_watchFd, QSocketNotifier::Read, this);
    connect(m_hangupWatch, &QSocketNotifier::activated, this, &QtSerialPort::checkHangup);
    m_roomWatch = new QSocketNotifier(m_watchFd, QSocketNotifier::Write, this);
    m_roomWatch->setEnabled(false);
    connect(m_roomWatch, &QSocketNotifier::activated, this, &QtSerialPort::roomOnLine);
    const int fd = int(m_serial->handle());
    if (readModemLines(fd)) {
        // The device sees a program that is there and ready to take data.
        int both = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(fd, TIOCMBIS, &both);
        m_lineWatch->start(terminalModemLines(fd));
    }
    return {};
}

std::optional<Failure> QtSerialPort::refusePath(const QString &device)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat node {
    };
    if (::stat(path.constData(), &node) != 0) {
        const int error = errno;
        struct stat link {
        };
        if (error == ENOENT && ::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            Failure failure{Cause::NotFound};
            failure.missingEnd = missingTarget(device);
            return failure;
        }
        // Missing, a folder on the way that may not be searched, a path
        // too long to follow.
        Failure failure{openCause(error), systemError(error)};
        if (failure.cause == Cause::PermissionDenied)
            describeGroup(path, failure);
        return failure;
    }
    if (S_ISCHR(node.st_mode))
        return std::nullopt;
    return notSerialLine(pathKind(node.st_mode));
}

Failure QtSerialPort::openFailure(const QString &line, int error) const
{
    // QSerialPort gives PermissionError alike for a device the user may not
    // open, one another program holds exclusively and one whose lock file
    // another program holds, and only its own sentence tells them apart.
    // Opening the device ourselves does: the system refuses the first two
    // with their own errno, and a line that opens was refused for its lock
    // or for what QSerialPort asked of it afterwards.
    if (std::optional<Failure> refused = refuseLine(line))
        return *refused;
    if (m_serial->error() == QSerialPort::PermissionError) {
        Failure busy{Cause::Busy, systemError(EBUSY)};
        describeHolder(line, busy);
        if (busy.holderPid > 0)
            return busy;
    }
    // The lock could not be made (a lock folder the user may not write), or
    // the line refused a request: the system's error left by the call.
    return Failure{Cause::Other, systemError(error != 0 ? error : EIO)};
}

void QtSerialPort::closeDevice()
{
    const bool endedBreak = endBreak();
    // Its thread may be in a call on a copy of the line's descriptor.
    m_lineWatch->stop();
    // A watch may be the one reporting right now.
    for (QSocketNotifier **watch : {&m_hangupWatch, &m_roomWatch}) {
        if (*watch) {
            (*watch)->setEnabled(false);
            (*watch)->deleteLater();
            *watch = nullptr;
        }
    }
    // The line closes only when its last descriptor does.
    if (m_watchFd >= 0) {
        ::close(m_watchFd);
        m_watchFd = -1;
    }
    if (m_serial->isOpen()) {
        // Unsent output would hold close() while the device keeps CTS low.
        m_serial->clear(QSerialPort::Output);
        ::ioctl(int(m_serial->handle()), TIOCNXCL);
        m_serial->close();
    }
    // Told once the port is closed, so that a handler finds it so.
    if (endedBreak)
        emit breakEnded();
}

bool QtSerialPort::isDeviceOpen() const
{
    return m_serial->isOpen();
}

std::optional<ModemLines> QtSerialPort::modemLines() const
{
    return m_serial->isOpen() ? readModemLines(int(m_serial->handle())) : std::nullopt;
}

std::optional<bool> QtSerialPort::outputLine(OutputLine line) const
{
    int bits = 0;
    if (!m_serial->isOpen() || ::ioctl(int(m_serial->handle()), TIOCMGET, &bits) != 0)
        return std::nullopt;
    return (bits & (line == OutputLine::Dtr ? TIOCM_DTR : TIOCM_RTS)) != 0;
}

Result QtSerialPort::setOutputLine(OutputLine line, bool on)
{
    if (!m_serial->isOpen())
        return Result::failed(Cause::Closed);
    int bit = line == OutputLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
    if (::ioctl(int(m_serial->handle()), on ? TIOCMBIS : TIOCMBIC, &bit) != 0)
        return modemLineFailure(errno);
    return {};
}

Result QtSerialPort::sendBreak(int ms)
{
    if (!m_serial->isOpen())
        return Result::failed(Cause::Closed);
    if (m_breaking)
        return Result::failed(Cause::Breaking);
    // TIOCSBRK returns at once, where tcsendbreak() would hold the window
    // for the whole break.
    if (::ioctl(int(m_serial->handle()), TIOCSBRK) != 0)
        return modemLineFailure(errno);
    m_breaking = true;
    m_breakTimer->start(std::max(ms, 0));
    return {};
}

bool QtSerialPort::breakUnderWay() const
{
    return m_breaking;
}

bool QtSerialPort::endBreak()
{
    if (!m_breaking)
        return false;
    m_breaking = false;
    m_breakTimer->stop();
    if (m_serial->isOpen())
        ::ioctl(int(m_serial->handle()), TIOCCBRK);
    return true;
}

Result QtSerialPort::applyLine(const LineSettings &settings, FlowControl handshaking, LineState *runs)
{
    const int fd = int(m_serial->handle());
    termios tio{};
    int baud = 0;
    if (const int error = readTerminal(fd, tio, baud); error != 0)
        return Result::failed(Cause::Other, systemError(error));
    applyToTermios(settings, handshaking, tio);
    // Through termios2, so that any rate goes in the same write as the rest.
    // A line that runs 8 bits without parity only (a pseudo-terminal, some
    // USB adapters) takes the speed, stop bits and flow control of a write
    // for 7 bits or parity and keeps its own character format; a driver
    // that cannot make a rate runs at one it can, or keeps the one it had.
    // Neither is an error of the write: what the line reads back afterwards
    // says what it took, and an EINVAL is no verdict either.
    const int writeError = writeTerminal(fd, tio, settings.baud);
    if (writeError != 0 && writeError != EINVAL)
        return Result::failed(Cause::Other, systemError(writeError));
    termios now{};
    if (const int error = readTerminal(fd, now, baud); error != 0)
        return Result::failed(Cause::Other, systemError(error));
    *runs = readTermios(now, baud);
    return {};
}

QByteArray QtSerialPort::takeInput()
{
    return m_serial->readAll();
}

qsizetype QtSerialPort::writeSome(QByteArrayView bytes, std::optional<Failure> &failure)
{
    // The line is non-blocking: a full line (a slow line, XOFF, CTS low)
    // answers EAGAIN, and what it took by then is the count.
    const int fd = int(m_serial->handle());
    qsizetype taken = 0;
    while (taken < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + taken, size_t(bytes.size() - taken));
        if (n > 0) {
            taken += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            failure = lossOf(errno);
        break;
    }
    return taken;
}

void QtSerialPort::watchRoom(bool on)
{
    if (m_roomWatch)
        m_roomWatch->setEnabled(on);
}

void QtSerialPort::handleError(int error)
{
    // Only a vanished device matters here: a pseudo-terminal answers the
    // modem-line requests of open() with UnsupportedOperationError, and open
    // failures are reported by open() itself.
    if (error != QSerialPort::ResourceError || !m_serial->isOpen())
        return;
    // QSerialPort's ResourceError carries no errno, and it raises one for a
    // read that would block as for a read that failed; on a busy line whose
    // far end hung up it came with EAGAIN's sentence. The line itself says
    // which it is.
    const Failure lost = lossOf(0);
    if (lost.hangUp || !lost.detail.isEmpty()) {
        lose(lost);
        return;
    }
    // A read that would block is no loss, but QSerialPort stopped reading:
    // a new read buffer size has it read again.
    m_serial->clearError();
    m_serial->setReadBufferSize(m_serial->readBufferSize());
}

bool QtSerialPort::hungUp() const
{
    pollfd line{m_watchFd, POLLIN, 0};
    return m_watchFd >= 0 && ::poll(&line, 1, 0) == 1 && (line.revents & (POLLHUP | POLLERR | POLLNVAL));
}

Failure QtSerialPort::lossOf(int error) const
{
    Failure lost{Cause::Lost};
    // A far end that closed, an adapter pulled: the line is hung up,
    // whatever the call that met it said.
    if (hungUp()) {
        lost.hangUp = true;
        return lost;
    }
    if (error == 0 || error == EAGAIN || error == EWOULDBLOCK) {
        termios tio{};
        if (::tcgetattr(int(m_serial->handle()), &tio) != 0 && errno != EAGAIN && errno != EINTR)
            error = errno;
        else
            error = 0;
    }
    if (error != 0)
        lost.detail = systemError(error);
    return lost;
}

void QtSerialPort::checkHangup()
{
    // A line whose far end hung up (a closed pseudo-terminal, a modem that
    // dropped carrier) reads as end of file without any error, and
    // QSerialPort keeps reading nothing without saying so.
    if (!m_serial->isOpen())
        return;
    // The watch wakes for every read as well: while the line delivers, a
    // hang-up is looked for only once a wake brought nothing to read, which
    // spares the line a poll of its own per read.
    if (m_readSinceHangupCheck) {
        m_readSinceHangupCheck = false;
        return;
    }
    if (!hungUp())
        return;
    Failure hungUpLine{Cause::Lost};
    hungUpLine.hangUp = true;
    lose(hungUpLine);
}
