#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <unistd.h>

// What a file holds, or "<missing>" when it cannot be read.
inline QByteArray contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Writes a file with exactly `bytes`; fails the running test if it cannot.
inline void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Puts a link to `target` in place at `link` in one step, as korvela-device
// and udev do: the name never leads nowhere in between.
inline bool placeLink(const QString &link, const QString &target)
{
    const QByteArray path = QFile::encodeName(link);
    const QByteArray temporary = path + ".new";
    return ::symlink(QFile::encodeName(target).constData(), temporary.constData()) == 0 &&
        ::rename(temporary.constData(), path.constData()) == 0;
}
