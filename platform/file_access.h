#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// File access for the storage and upload commands. Every failure comes back as
// a text that names the file and the reason, ready for the operator.

struct FileReadResult {
    std::optional<QByteArray> bytes; // empty optional on failure
    QString error;
};

// The length of a file in bytes, or nullopt with `error` set.
std::optional<qint64> fileLength(const QString &path, QString *error);

// The whole file.
FileReadResult readWholeFile(const QString &path);

// Replaces the file with exactly `bytes`: written to a temporary file beside
// it that takes its place only when complete, so a failed write leaves the
// earlier file whole. Returns the empty text on success, else the error.
QString writeFileReplacing(const QString &path, const QByteArray &bytes);

class QFile;

// A file read from its start to its end in pieces, so that an upload holds
// only the piece it is sending, however large the file is.
class FileReader
{
public:
    // Opens the file; error() says why when it cannot.
    explicit FileReader(const QString &path);
    ~FileReader();
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    // The next `max` bytes, fewer only at the end of the file; empty at the
    // end, and when reading failed (error() then says why).
    QByteArray read(qsizetype max);
    // Empty while the file can be read.
    QString error() const { return m_error; }

private:
    std::unique_ptr<QFile> m_file;
    QString m_error;
};
