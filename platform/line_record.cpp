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

} // namespace

ResultOf<std::unique_ptr<LineRecord>> LineRecord::open(const QString &path, Opening how)
{
    return open(path, how, Options{});
}

ResultOf<std::unique_ptr<LineRecord>> LineRecord::open(const QString &path, Opening how, Options options)
{
    if (path.isEmpty())
        return Failure{Cause::NoName};
    // Without O_NONBLOCK a FIFO would hold the window until a reader came;
    // it is refused below anyway. Nothing is emptied before the name is
    // known to be a plain file.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (how == Opening::Append ? O_APPEND : 0);
    const QByteArray name = QFile::encodeName(path);
    // A FIFO without a reader refuses to open at all: what stands there is
    // the better reason.
    struct stat info;
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return notPlainFile(info.st_mode);
    const int fd = ::open(name.constData(), flags, 0666);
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
    {
        const std::lock_guard lock(m_mutex);
        failure = m_failure;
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
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Sleeps until a write is due: a large one waits, the first byte
        // waiting has waited kHandOver, a flush is asked or the record ends.
        for (;;) {
            if (m_stopping || m_overflow || m_flushAsked != m_flushDone || m_pending.size() >= kLargeWrite)
                break;
            if (m_pending.isEmpty()) {
                m_wake.wait(lock);
                continue;
            }
            const steady_clock::time_point due = m_firstPending + kHandOver;
            if (steady_clock::now() >= due)
                break;
            m_wake.wait_until(lock, due);
        }
        const std::uint64_t flushing = m_flushAsked;
        // Seen before the swap, so nothing more comes after what it takes.
        const bool ending = m_stopping || m_overflow;
        std::swap(m_pending, m_writing);
        lock.unlock();

        Result written = writeOut(m_writing);
        m_writing.truncate(0);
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
        if (m_finished) {
            if (m_failure)
                QMetaObject::invokeMethod(
                    this, [this] { report(); }, Qt::QueuedConnection);
            return;
        }
    }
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
