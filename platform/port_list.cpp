/*
 * Pairs the ports QSerialPortInfo reports with their by-id links by resolving both sides to a
 * device node through portNode(), with the link folder read once per listing.
 */
#include "platform/port_list.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

namespace {

// The by-id links, by the node each leads to.
QHash<QString, QString> byIdNames()
{
    QHash<QString, QString> names;
    const QDir folder(QStringLiteral("/dev/serial/by-id"));
    // System is needed because Files alone leaves out links that lead to device nodes.
    const QFileInfoList links =
        folder.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // When two links lead to one node, the later in name order stays, since insert() replaces.
    for (const QFileInfo &link : links)
        names.insert(portNode(link.absoluteFilePath()), link.absoluteFilePath());
    return names;
}

} // namespace

QList<ListedPort> listPorts()
{
    const QHash<QString, QString> names = byIdNames();
    QList<ListedPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        ports.append({path, names.value(portNode(path))});
    }
    return ports;
}

QString firstListedPort()
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    return ports.isEmpty() ? QString() : ports.first().systemLocation();
}

QString portNode(const QString &path)
{
    const QString node = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath() is empty for a missing path; "/dev/../dev/ttyUSB9" then gives
    // "/dev/ttyUSB9".
    return node.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : node;
}
