#include "platform/file_access.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens for reading; QFile itself refuses a folder.
Result openForReading(QFile &file)
{
    if (file.fileName().isEmpty())
        return Result::failed(Cause::NoName);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failed(Cause::CannotOpen, file.errorString());
    return {};
}

} // namespace

PathKind pathKind(unsigned mode)
{
    if (S_ISDIR(mode))
        return PathKind::Folder;
    if (S_ISREG(mode))
        return PathKind::PlainFile;
    if (S_ISFIFO(mode))
        return PathKind::Fifo;
    if (S_ISSOCK(mode))
        return PathKind::Socket;
    if (S_ISBLK(mode))
        return PathKind::BlockDevice;
    if (S_ISCHR(mode))
        return PathKind::CharDevice;
    return PathKind::Unknown;
}

Failure notPlainFile(unsigned mode)
{
    Failure failure{Cause::NotPlainFile};
    failure.kind = pathKind(mode);
    return failure;
}

namespace {

// Gives the temporary file the owner, group and mode of the file it is to
// replace; the rename would otherwise leave the writer's owner in place of
// theirs. Each is set only where it differs, since file systems without
// owners (a FAT stick) refuse any change of them.
Result keepOwnerAndMode(int fd, const struct stat &earlier)
{
    constexpr mode_t kModeBits = 07777;
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return Result::failed(Cause::CannotKeepOwner, systemReason(errno));
    const bool otherOwner = now.st_uid != earlier.st_uid || now.st_gid != earlier.st_gid;
    if (otherOwner && ::fchown(fd, earlier.st_uid, earlier.st_gid) != 0)
        return Result::failed(Cause::CannotKeepOwner, systemReason(errno));
    // chown clears the set-user-ID and set-group-ID bits, which the mode puts
    // back; QSaveFile carries over only the permission bits.
    if ((otherOwner || (now.st_mode & kModeBits) != (earlier.st_mode & kModeBits)) &&
        ::fchmod(fd, earlier.st_mode & kModeBits) != 0)
        return Result::failed(Cause::CannotKeepOwner, systemReason(errno));
    return {};
}

} // namespace

ResultOf<qint64> fileLength(const QString &path)
{
    QFile file(path);
    if (const Result opened = openForReading(file); !opened)
        return opened.failure();
    return file.size();
}

ResultOf<QByteArray> readWholeFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (const Result opened = openForReading(file); !opened)
        return opened.failure();
    // The length the file system tells is where the buffer starts, not where
    // reading stops. One byte more than the limit tells a file that is larger.
    constexpr qint64 kFirstPiece = 4096;
    const qint64 most = limit < std::numeric_limits<qint64>::max() ? limit + 1 : limit;
    QByteArray bytes(std::min(std::max(file.size() + 1, kFirstPiece), most), Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got == most)
                break;
            bytes.resize(std::min(most, got * 2));
        }
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            return Failure{Cause::CannotRead, file.errorString()};
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        return Failure{Cause::TooLarge};
    bytes.truncate(got);
    return bytes;
}

Result writeFileReplacing(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return Result::failed(Cause::NoName);
    // QSaveFile follows a link and replaces the file it leads to, as stat()
    // does. Its rename would put a plain file in place of a FIFO or device.
    struct stat earlier;
    const bool replacing = ::stat(QFile::encodeName(path).constData(), &earlier) == 0;
    if (replacing && !S_ISREG(earlier.st_mode) && !S_ISDIR(earlier.st_mode))
        return notPlainFile(earlier.st_mode);
    // QSaveFile refuses a folder and a read-only file, and drops its temporary
    // file unless commit() succeeds.
    // Unbuffered, so that every byte has reached the file system before
    // commit(): a buffered tail would meet a full disk only inside commit(),
    // which then puts the short file in place of the earlier one anyway.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Result::failed(Cause::CannotOpen, file.errorString());
    // A write that stops short reports no reason; the next one, with nothing
    // written, carries the system's (such as "No space left on device").
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return Result::failed(Cause::CannotWrite, reason);
        }
        written += n;
    }
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Result::failed(Cause::CannotWrite, reason);
    }
    if (replacing) {
        if (const Result kept = keepOwnerAndMode(file.handle(), earlier); !kept) {
            file.cancelWriting();
            return kept;
        }
    }
    if (!file.commit())
        return Result::failed(Cause::CannotWrite, file.errorString());
    return {};
}

Result reachFolder(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        const int error = errno;
        const Cause cause = error == ENOENT || error == ENOTDIR ? Cause::NotFound : Cause::CannotOpen;
        return Result::failed(cause, systemReason(error));
    }
    if (!S_ISDIR(info.st_mode))
        return Result::failed(Cause::NotFound, systemReason(ENOTDIR));
    return {};
}

ResultOf<QString> currentFolder()
{
    // Without a buffer of its own, getcwd() finds a path longer than PATH_MAX
    // by walking up from the folder.
    char *path = ::getcwd(nullptr, 0);
    if (!path)
        return Failure{Cause::CannotOpen, systemReason(errno)};
    const QString folder = QFile::decodeName(path);
    std::free(path);
    return folder;
}

FileReader::FileReader(const QString &path) : m_file(std::make_unique<QFile>(path))
{
    m_status = openForReading(*m_file);
}

FileReader::~FileReader() = default;

QString FileReader::path() const
{
    return m_file->fileName();
}

QByteArray FileReader::read(qsizetype max)
{
    if (!m_status || max <= 0)
        return {};
    QByteArray piece(max, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < max) {
        const qint64 n = m_file->read(piece.data() + got, max - got);
        if (n < 0) {
            m_status = Result::failed(Cause::CannotRead, m_file->errorString());
            return {};
        }
        if (n == 0)
            break;
        got += n;
    }
    piece.truncate(got);
    return piece;
}
