#pragma once

#include <QString>
#include <QStringList>

// The path a file command works on: the folder the file list shows, one "/", and
// the name. Trailing separators of the folder are dropped first, so the root
// "/" gives "/name" and "/data/" gives "/data/name". A name that starts with
// "/" is a path of its own and is taken as it stands, whatever the folder.
QString dialogPath(const QString &folder, const QString &name);
// Whether dialogPath() takes `name` as it stands.
bool isAbsoluteName(const QString &name);

// The index of the drive in `roots` that holds `folder`: the longest root that
// is the folder itself or one of its ancestors; -1 when none is.
int driveOf(const QStringList &roots, const QString &folder);

// The files of a folder as the file list lists them, sorted by name, hidden ones
// included. A name that is not valid UTF-8 is listed too, with U+FFFD in place
// of the bytes that cannot be read; such a name does not lead back to its
// file, and `openable` is false.
struct ListedFile {
    QString name;
    bool openable = true;
};
QList<ListedFile> filesIn(const QString &folder);
