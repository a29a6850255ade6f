#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// File access for the storage and upload commands. Every failure comes back as
// a text that names the file and the reason, ready for the operator.

struct FileReadResult {
    std::optional<QByteArray> bytes; // empty optional on failure
    QString error;
};

// The length of a file in bytes, or nullopt with `error` set.
std::optional<qint64> FileLength(const QString &path, QString *error);

// The whole file.
FileReadResult ReadWholeFile(const QString &path);

// Replaces the file with exactly `bytes`: written to a temporary file beside
// it that takes its place only when complete, so a failed write leaves the
// earlier file whole. Returns the empty text on success, else the error.
QString WriteFileReplacing(const QString &path, const QByteArray &bytes);
