#pragma once

#include <QByteArray>
#include <QString>

#include "platform/result.h"

#include <limits>
#include <memory>

// File access for the storage and upload commands. A failure comes back as
// NoName, CannotOpen, CannotRead, CannotWrite, NotPlainFile, CannotKeepOwner
// or TooLarge with the system's reason; the window that tells composes the
// operator's message from it.

// What stands at a name, by its mode as stat() gives it; the kind of
// NotPlainFile and NotSerialLine.
PathKind pathKind(unsigned mode);

// NotPlainFile for what stands at a name with this mode.
Failure notPlainFile(unsigned mode);

// The length of a file in bytes.
ResultOf<qint64> fileLength(const QString &path);

// The whole file, read to its end whatever length the file system tells (a
// /proc file tells 0). A file that holds more than `limit` bytes is TooLarge,
// found once limit + 1 bytes are read.
ResultOf<QByteArray> readWholeFile(const QString &path, qint64 limit = std::numeric_limits<qint64>::max());

// Replaces the file with exactly `bytes`: written to a temporary file beside
// it that takes its place only when complete, so a failed write leaves the
// earlier file whole. The new file keeps the owner, group and mode of the one
// it replaces, or nothing is written (CannotKeepOwner); a FIFO, socket or
// device with the name is NotPlainFile and left as it is.
Result writeFileReplacing(const QString &path, const QByteArray &bytes);

// Success when a folder stands at `path` and can be reached by it; NotFound
// when nothing or something else stands there, CannotOpen with the system's
// reason when the path cannot be followed (longer than PATH_MAX, a folder on
// the way that may not be searched).
Result reachFolder(const QString &path);

// The program's current folder, however long its path: QDir::currentPath()
// gives an empty path for one longer than PATH_MAX. Fails with the system's
// reason when no path leads to it (it was removed).
ResultOf<QString> currentFolder();

class QFile;

// A file read from its start to its end in pieces, so that an upload holds
// only the piece it is sending, however large the file is.
class FileReader
{
public:
    // Opens the file; status() says why when it cannot.
    explicit FileReader(const QString &path);
    ~FileReader();
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    // The next `max` bytes, fewer only at the end of the file; empty at the
    // end, and when reading failed (status() then says why).
    QByteArray read(qsizetype max);
    // Success while the file can be read.
    const Result &status() const { return m_status; }
    QString path() const;

private:
    std::unique_ptr<QFile> m_file;
    Result m_status;
};
