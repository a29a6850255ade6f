#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>

// Where this system keeps serial lock files, and the name QSerialPort gives
// the one for a device: /dev/pts/3 has "LCK..pts_3", a path outside /dev
// such as /tmp/line has "LCK.._tmp_line".
inline QStringList lockFilePaths(const QString &device)
{
    QString name = device;
    if (name.startsWith(QStringLiteral("/dev/")))
        name.remove(0, QStringLiteral("/dev/").size());
    name.replace(u'/', u'_');
    QStringList paths;
    for (const char *folder : {"/run/lock", "/var/lock"})
        paths << QStringLiteral("%1/LCK..%2").arg(QLatin1String(folder), name);
    return paths;
}

inline bool anyExists(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (QFileInfo::exists(path))
            return true;
    }
    return false;
}
