#include "platform/device_watch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <chrono>
#include <climits>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The check for what a folder watch cannot see.
constexpr std::chrono::seconds kPollInterval{1};

// Links followed from the device's name; more than this is a loop.
constexpr int kMaxLinks = 8;

qint64 changedNs(const struct stat &st)
{
    return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// Where a link leads, made absolute against the link's folder; empty when
// `path` is not a link.
QString linkTarget(const QString &path)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    if (n <= 0 || n == ssize_t(sizeof target))
        return QString();
    const QString text = QFile::decodeName(QByteArray(target, n));
    return QDir::cleanPath(QFileInfo(path).dir().absoluteFilePath(text));
}

QString nearestFolder(QString folder)
{
    while (!QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            break;
        folder = up;
    }
    return folder;
}

} // namespace

bool DeviceIdentity::pseudoTerminal() const
{
    // The /dev/pts side of Unix 98 pseudo-terminals.
    const unsigned int kind = major(node);
    return kind >= 136 && kind <= 143;
}

std::optional<DeviceIdentity> identifyDevice(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat node {
    };
    if (::stat(name.constData(), &node) != 0)
        return std::nullopt;
    DeviceIdentity identity;
    identity.device = node.st_dev;
    identity.inode = node.st_ino;
    identity.node = node.st_rdev;
    identity.changedNs = changedNs(node);
    struct stat link {
    };
    if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        identity.linkInode = link.st_ino;
        identity.linkChangedNs = changedNs(link);
    }
    return identity;
}

DeviceWatch::DeviceWatch(QObject *parent) : QObject(parent), m_poll(new QTimer(this))
{
    m_poll->setInterval(kPollInterval);
    m_poll->setTimerType(Qt::CoarseTimer);
    connect(m_poll, &QTimer::timeout, this, &DeviceWatch::onChange);
}

DeviceWatch::~DeviceWatch() = default;

void DeviceWatch::start(const QString &path)
{
    stop();
    m_path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    m_active = true;
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceWatch::onChange);
    refreshFolders();
}

void DeviceWatch::stop()
{
    m_active = false;
    m_polling = false;
    m_unwatchable = false;
    // The watch holds a descriptor of the system's own, which goes with it.
    // Stopping may happen in the handler of its own signal: it is deleted
    // once that has returned.
    if (m_watcher) {
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
        m_watcher = nullptr;
    }
    updateTimer();
}

void DeviceWatch::setPolling(bool polling)
{
    m_polling = polling;
    updateTimer();
}

bool DeviceWatch::isPolling() const
{
    return m_poll->isActive();
}

QStringList DeviceWatch::watchedFolders() const
{
    return m_watcher ? m_watcher->directories() : QStringList();
}

void DeviceWatch::onChange()
{
    if (!m_active)
        return;
    // A link may lead elsewhere now, a missing folder may have appeared.
    refreshFolders();
    emit changed();
}

void DeviceWatch::refreshFolders()
{
    QStringList wanted;
    QString current = m_path;
    for (int i = 0; i <= kMaxLinks && !current.isEmpty(); ++i) {
        const QString folder = nearestFolder(QFileInfo(current).path());
        if (!wanted.contains(folder))
            wanted << folder;
        current = linkTarget(current);
    }
    const QStringList watched = m_watcher->directories();
    for (const QString &folder : watched) {
        if (!wanted.contains(folder))
            m_watcher->removePath(folder);
    }
    m_unwatchable = false;
    for (const QString &folder : wanted) {
        if (!watched.contains(folder) && !m_watcher->addPath(folder))
            m_unwatchable = true;
    }
    updateTimer();
}

void DeviceWatch::updateTimer()
{
    if (m_active && (m_polling || m_unwatchable)) {
        if (!m_poll->isActive())
            m_poll->start();
    } else {
        m_poll->stop();
    }
}
