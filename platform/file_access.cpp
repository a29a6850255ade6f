#include "platform/file_access.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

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

QString fileFailureText(const QString &path, const Failure &failure)
{
    switch (failure.cause) {
    case Cause::NoName:
        return QStringLiteral("ファイル名が指定されていません");
    case Cause::CannotRead:
        return QStringLiteral("ファイル %1 を読めません: %2").arg(path, failure.detail);
    case Cause::CannotWrite:
        return QStringLiteral("ファイル %1 に書き込めません: %2").arg(path, failure.detail);
    case Cause::TooLarge:
        return QStringLiteral("ファイル %1 は大きすぎるため読み込みません").arg(path);
    default:
        return QStringLiteral("ファイル %1 を開けません: %2").arg(path, failure.detail);
    }
}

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
        return Failure{Cause::TooLarge, QString()};
    bytes.truncate(got);
    return bytes;
}

Result writeFileReplacing(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return Result::failed(Cause::NoName);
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
    if (!file.commit())
        return Result::failed(Cause::CannotWrite, file.errorString());
    return {};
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
