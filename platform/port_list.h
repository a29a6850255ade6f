#pragma once

#include <QList>
#include <QString>

// A serial port the system lists: its device path and, where udev made one,
// its stable name under /dev/serial/by-id/, which stays the same for the
// same adapter whatever number the system gives it.
struct ListedPort {
    QString path;
    QString byId; // empty when there is none

    friend bool operator==(const ListedPort &, const ListedPort &) = default;
};

// The serial ports the system lists, in its order.
QList<ListedPort> listPorts();
// The path of the first of them, or an empty one, without looking for by-id
// names: what a start with no device named opens.
QString firstListedPort();

// The node `path` leads to, through every link: two paths name the same
// port when these agree. A path that leads nowhere is returned cleaned.
QString portNode(const QString &path);
