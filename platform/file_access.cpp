#include "platform/file_access.h"

#include <QFile>
#include <QSaveFile>

namespace {

QString noNameError() { return QStringLiteral("ファイル名が指定されていません"); }

QString cannotOpen(const QString &path, const QString &reason)
{
    return QStringLiteral("ファイル %1 を開けません: %2").arg(path, reason);
}

QString cannotRead(const QString &path, const QString &reason)
{
    return QStringLiteral("ファイル %1 を読めません: %2").arg(path, reason);
}

QString cannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("ファイル %1 に書き込めません: %2").arg(path, reason);
}

// Opens for reading; QFile itself refuses a folder.
bool openForReading(QFile &file, QString *error)
{
    if (file.fileName().isEmpty()) {
        *error = noNameError();
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = cannotOpen(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

} // namespace

std::optional<qint64> fileLength(const QString &path, QString *error)
{
    QFile file(path);
    QString failure;
    if (!openForReading(file, &failure)) {
        if (error)
            *error = failure;
        return std::nullopt;
    }
    return file.size();
}

FileReadResult readWholeFile(const QString &path)
{
    FileReadResult result;
    QFile file(path);
    if (!openForReading(file, &result.error))
        return result;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = cannotRead(path, file.errorString());
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

QString writeFileReplacing(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return noNameError();
    // QSaveFile refuses a folder and a read-only file, and drops its temporary
    // file unless commit() succeeds.
    // Unbuffered, so that every byte has reached the file system before
    // commit(): a buffered tail would meet a full disk only inside commit(),
    // which then puts the short file in place of the earlier one anyway.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return cannotOpen(path, file.errorString());
    // A write that stops short reports no reason; the next one, with nothing
    // written, carries the system's (such as "No space left on device").
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return cannotWrite(path, reason);
        }
        written += n;
    }
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return cannotWrite(path, reason);
    }
    if (!file.commit())
        return cannotWrite(path, file.errorString());
    return {};
}

FileReader::FileReader(const QString &path) : m_file(std::make_unique<QFile>(path))
{
    openForReading(*m_file, &m_error);
}

FileReader::~FileReader() = default;

QByteArray FileReader::read(qsizetype max)
{
    if (!m_error.isEmpty() || max <= 0)
        return {};
    QByteArray piece(max, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < max) {
        const qint64 n = m_file->read(piece.data() + got, max - got);
        if (n < 0) {
            m_error = cannotRead(m_file->fileName(), m_file->errorString());
            return {};
        }
        if (n == 0)
            break;
        got += n;
    }
    piece.truncate(got);
    return piece;
}
