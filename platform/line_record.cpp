#include "platform/line_record.h"

#include "platform/file_access.h"

#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The most one write(2) is given: Linux takes at most about 2 GiB at once.
constexpr qsizetype kMostPerWrite = qsizetype(1) << 30;

// A lock on the whole file that belongs to the open file, not to the
// process: a second record in this program conflicts with it as one in
// another program does, and it goes when the descriptor closes.
flock wholeFile(short type)
{
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

// Takes the record's lock on `fd`: InUse when another record holds it.
Result lockRecord(int fd)
{
    flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return {};
    if (errno == EAGAIN || errno == EACCES)
        return Result::failed(Cause::InUse);
    return Result::failed(Cause::CannotOpen, systemReason(errno));
}

// Copies everything `from` holds, from its start, to `to` at its offset.
Result copyWhole(int from, int to)
{
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, &at, to, nullptr, size_t(kMostPerWrite), 0);
        if (n == 0)
            return {};
        if (n > 0 || errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return Result::failed(Cause::CannotWrite, systemReason(errno));
        break;
    }
    // A file system that cannot copy within the kernel: through a buffer.
    QByteArray buffer(qsizetype(1) << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(buffer.size()), at);
        if (n == 0)
            return {};
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Result::failed(Cause::CannotWrite, systemReason(errno));
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return Result::failed(Cause::CannotWrite, systemReason(w < 0 ? errno : ENOSPC));
            done += w;
        }
        at += n;
    }
}

} // namespace

ResultOf<std::unique_ptr<LineRecord>> LineRecord::open(const QString &path, Opening how)
{
    return open(path, how, Options{});
}

Result LineRecord::check(const QString &path)
{
    if (path.isEmpty())
        return Failure{Cause::NoName};
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return {};
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return notPlainFile(info.st_mode);
    // Opened as the record would open it, without making or emptying it:
    // a folder, a file the user may not write, one another record holds.
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Failure{Cause::CannotOpen, systemReason(errno)};
    flock lock = wholeFile(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    if (held)
        return Failure{Cause::InUse};
    return {};
}

ResultOf<std::unique_ptr<LineRecord>> LineRecord::open(const QString &path, Opening how, Options options)
{
    if (path.isEmpty())
        return Failure{Cause::NoName};
    // Without O_NONBLOCK a FIFO would hold the window until a reader came;
    // it is refused below anyway. Nothing is emptied before the name is
    // known to be a plain file that no other record holds.
    const int flags = O_CREAT | O_CLOEXEC | O_NONBLOCK | (how == Opening::Append ? O_APPEND : 0);
    const QByteArray name = QFile::encodeName(path);
    // A FIFO without a reader refuses to open at all: what stands there is
    // the better reason.
    struct stat info;
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return notPlainFile(info.st_mode);
    // Read too, so that a file that loses its name can be copied whole to
    // a new one; a file the user may only write is recorded all the same.
    int fd = ::open(name.constData(), flags | O_RDWR, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(name.constData(), flags | O_WRONLY, 0666);
    if (fd < 0)
        return Failure{Cause::CannotOpen, systemReason(errno)};
    auto fail = [fd](Failure failure) {
        ::close(fd);
        return failure;
    };
    if (::fstat(fd, &info) != 0)
        return fail({Cause::CannotOpen, systemReason(errno)});
    if (!S_ISREG(info.st_mode))
        return fail(notPlainFile(info.st_mode));
    if (const Result locked = lockRecord(fd); !locked)
        return fail(locked.failure());
    // The writer's writes wait for room as a plain file's do.
    if (::fcntl(fd, F_SETFL, how == Opening::Append ? O_APPEND : 0) != 0)
        return fail({Cause::CannotOpen, systemReason(errno)});
    if (how == Opening::Replace && ::ftruncate(fd, 0) != 0)
        return fail({Cause::CannotOpen, systemReason(errno)});
    if (!options.write)
        options.write = [](int to, const char *bytes, size_t count) { return ::write(to, bytes, count); };
    return std::unique_ptr<LineRecord>(new LineRecord(path, fd, std::move(options)));
}

LineRecord::LineRecord(QString path, int fd, Options options)
    : m_path(std::move(path)), m_fd(fd), m_options(std::move(options))
{
    m_pending.reserve(2 * kLargeWrite);
    m_writing.reserve(2 * kLargeWrite);
    m_thread = std::thread([this] { run(); });
}

LineRecord::~LineRecord()
{
    // Whatever it reports now has nobody left to hear it.
    m_reported = true;
    stop();
}

bool LineRecord::isRunning() const
{
    if (!m_accepting)
        return false;
    const std::lock_guard lock(m_mutex);
    return !m_failure && !m_overflow;
}

void LineRecord::append(QByteArrayView bytes)
{
    if (!m_accepting || bytes.isEmpty())
        return;
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_failure || m_finished) {
            m_accepting = false;
            return;
        }
        if (m_pending.size() + bytes.size() > m_options.backlog) {
            // Exact or stopped: what waits is written, then the record ends.
            m_overflow = true;
            m_accepting = false;
            wake = true;
        } else {
            // The writer sleeps without a deadline while nothing waits, and
            // sees the deadline of the first byte; a large write is due at
            // once. Otherwise a byte needs no wake-up of its own.
            if (m_pending.isEmpty()) {
                m_firstPending = std::chrono::steady_clock::now();
                wake = true;
            }
            const bool wasSmall = m_pending.size() < kLargeWrite;
            m_pending.append(bytes.data(), bytes.size());
            wake = wake || (wasSmall && m_pending.size() >= kLargeWrite);
            m_taken += bytes.size();
        }
    }
    if (wake)
        m_wake.notify_one();
}

void LineRecord::flush()
{
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock lock(m_mutex);
        const std::uint64_t asked = ++m_flushAsked;
        m_wake.notify_one();
        m_done.wait(lock, [&] { return m_flushDone >= asked || m_finished; });
    }
    report();
}

void LineRecord::stop()
{
    m_accepting = false;
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    if (m_fd >= 0) {
        const int closed = ::close(m_fd);
        const int error = errno;
        m_fd = -1;
        // A file system that writes at close (NFS) tells a failure only here.
        if (closed != 0 && error != EINTR && !m_failure)
            m_failure = Failure{Cause::CannotWrite, systemReason(error)};
    }
    report();
}

void LineRecord::report()
{
    std::optional<Failure> failure;
    int recreations = 0;
    {
        const std::lock_guard lock(m_mutex);
        failure = m_failure;
        recreations = m_recreations;
    }
    while (m_toldRecreations < recreations && !m_reported) {
        ++m_toldRecreations;
        emit recreated();
    }
    if (!failure || m_reported)
        return;
    m_reported = true;
    m_accepting = false;
    emit failed(*failure, written());
}

void LineRecord::run()
{
    using std::chrono::steady_clock;
    steady_clock::time_point nameCheck = steady_clock::now() + kNameCheck;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Sleeps until a write is due: a large one waits, the first byte
        // waiting has waited kHandOver, a flush is asked, the record ends
        // or the file's name is to be looked at.
        for (;;) {
            if (m_stopping || m_overflow || m_flushAsked != m_flushDone || m_pending.size() >= kLargeWrite)
                break;
            const steady_clock::time_point now = steady_clock::now();
            if (now >= nameCheck)
                break;
            if (m_pending.isEmpty()) {
                m_wake.wait_until(lock, nameCheck);
                continue;
            }
            const steady_clock::time_point due = m_firstPending + kHandOver;
            if (now >= due)
                break;
            m_wake.wait_until(lock, std::min(due, nameCheck));
        }
        const std::uint64_t flushing = m_flushAsked;
        // Seen before the swap, so nothing more comes after what it takes.
        const bool ending = m_stopping || m_overflow;
        std::swap(m_pending, m_writing);
        lock.unlock();

        Result written = writeOut(m_writing);
        m_writing.truncate(0);
        // Looked at last before the file is closed, too: bytes in a file
        // without a name would go with it unseen.
        const int recreationsBefore = m_recreations;
        if (written && (ending || steady_clock::now() >= nameCheck)) {
            written = keepName();
            nameCheck = steady_clock::now() + kNameCheck;
        }
        if (written && (flushing != m_flushDone || ending) && ::fdatasync(m_fd) != 0)
            written = Result::failed(Cause::CannotWrite, systemReason(errno));

        lock.lock();
        if (!written) {
            m_failure = written.failure();
            m_pending.clear();
        } else if (ending && m_overflow) {
            m_failure = Failure{Cause::FellBehind};
        }
        m_flushDone = flushing;
        m_finished = m_failure || ending;
        m_done.notify_all();
        if (m_failure || m_recreations != recreationsBefore)
            QMetaObject::invokeMethod(
                this, [this] { report(); }, Qt::QueuedConnection);
        if (m_finished)
            return;
    }
}

Result LineRecord::keepName()
{
    struct stat own;
    if (::fstat(m_fd, &own) != 0)
        return Result::failed(Cause::CannotWrite, systemReason(errno));
    // A file renamed, or linked under another name and then removed, keeps
    // every byte where it is now; only a file without any name loses them.
    if (own.st_nlink > 0)
        return {};
    // O_EXCL: a file someone put at the name meanwhile is theirs.
    const QByteArray name = QFile::encodeName(m_path);
    const int fresh = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, own.st_mode & 07777);
    if (fresh < 0)
        return Result::failed(Cause::Removed, systemReason(errno));
    Result made = lockRecord(fresh);
    if (made)
        made = copyWhole(m_fd, fresh);
    if (made && ::fdatasync(fresh) != 0)
        made = Result::failed(Cause::CannotWrite, systemReason(errno));
    if (!made) {
        ::close(fresh);
        return Result::failed(Cause::Removed, made.detail());
    }
    ::close(m_fd);
    m_fd = fresh;
    const std::lock_guard lock(m_mutex);
    ++m_recreations;
    return {};
}

Result LineRecord::writeOut(const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = m_options.write(m_fd, at, size_t(std::min(left, kMostPerWrite)));
        if (n > 0) {
            at += n;
            left -= n;
            m_written.fetch_add(n, std::memory_order_relaxed);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing and says nothing is a full disk.
        return Result::failed(Cause::CannotWrite, systemReason(n < 0 ? errno : ENOSPC));
    }
    return {};
}
