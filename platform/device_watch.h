#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

class QFileSystemWatcher;
class QTimer;

// What a device path leads to at one moment: the node at its end and, when
// the path is a link, the link itself. A node that went away and came back
// under the same name (a pseudo-terminal number given out again, an adapter
// plugged in again) has the same numbers but a new change time; a link put
// in place again is a new inode.
struct DeviceIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    dev_t node = 0;
    qint64 changedNs = 0;
    ino_t linkInode = 0;
    qint64 linkChangedNs = 0;

    bool operator==(const DeviceIdentity &) const = default;
    // The same node under the same link, whatever was done to it since.
    bool sameNode(const DeviceIdentity &other) const
    {
        return device == other.device && inode == other.inode && node == other.node &&
            linkInode == other.linkInode;
    }
    bool sameLink(const DeviceIdentity &other) const
    {
        return linkInode == other.linkInode && linkChangedNs == other.linkChangedNs;
    }
    // One end of a pseudo-terminal: their numbers go to whichever program
    // asks next.
    bool pseudoTerminal() const;
};

// The identity of what `path` leads to now; nullopt when nothing is there
// (no such name, or a link that leads nowhere).
std::optional<DeviceIdentity> identifyDevice(const QString &path);

// Watches for changes where a device path may come back, without a busy
// loop: a file-system watch on the folder the path lies in and on the
// folders its links lead to (the nearest folder that exists, while one on the
// way is missing, as /dev/serial/by-id is while no adapter is plugged in).
// changed() says that something there changed; what it means is for the
// caller to judge.
// A folder that cannot be watched, and polling when asked for, add a check
// once a second.
class DeviceWatch final : public QObject
{
    Q_OBJECT

public:
    explicit DeviceWatch(QObject *parent = nullptr);
    ~DeviceWatch() override;

    void start(const QString &path);
    void stop();
    bool isActive() const { return m_active; }

    // A check once a second as well, for what leaves no trace in a folder: a
    // program letting go of the device, a held-back reopening.
    void setPolling(bool polling);
    bool isPolling() const;

    QStringList watchedFolders() const;

signals:
    void changed();

private:
    void onChange();
    void refreshFolders();
    void updateTimer();

    QString m_path;
    bool m_active = false;
    bool m_polling = false;
    bool m_unwatchable = false;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer *m_poll = nullptr;
};
