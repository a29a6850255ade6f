// The watch for a device path that comes back, on real folders, links and a
// pseudo-terminal.

#include "platform/device_watch.h"
#include "tests/support/files.h"
#include "tests/support/pty_pair.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// True once the file system stamps a change in `folder` later than
// `changedNs`: a node made again after that has a change time of its own.
bool stampsLaterThan(const QString &folder, qint64 changedNs)
{
    const QString probe = QDir(folder).filePath(QStringLiteral("probe"));
    put(probe, "");
    const std::optional<DeviceIdentity> probed = identifyDevice(probe);
    return probed && probed->changedNs > changedNs;
}

} // namespace

class TestDeviceWatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identity();
    void changeIsSeen_data();
    void changeIsSeen();
    void quietWithoutChangeAndPollsWhenAsked();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDeviceWatch::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDeviceWatch::cleanup()
{
    m_dir.reset();
}

void TestDeviceWatch::identity()
{
    QCOMPARE(identifyDevice(path("missing")), std::nullopt);
    QVERIFY(placeLink(path("link"), path("missing")));
    QCOMPARE(identifyDevice(path("link")), std::nullopt);

    put(path("node"), "a");
    QVERIFY(placeLink(path("link"), path("node")));
    const std::optional<DeviceIdentity> node = identifyDevice(path("node"));
    const std::optional<DeviceIdentity> link = identifyDevice(path("link"));
    QVERIFY(node && link);
    QCOMPARE(identifyDevice(path("node")), node);
    QCOMPARE(link->inode, node->inode);
    QCOMPARE(node->linkInode, ino_t(0));
    QVERIFY(link->linkInode != 0);
    QVERIFY(!node->pseudoTerminal());

    // The same link again, put in place anew: a new link.
    QVERIFY(placeLink(path("link"), path("node")));
    const std::optional<DeviceIdentity> relinked = identifyDevice(path("link"));
    QVERIFY(relinked && relinked != link && !relinked->sameLink(*link) && !relinked->sameNode(*link));

    // Made again under the same name: the change time tells it apart even
    // where the inode number is used again. Changed in place: the same node.
    QTRY_VERIFY(stampsLaterThan(m_dir->path(), node->changedNs));
    QVERIFY(QFile::remove(path("node")));
    put(path("node"), "a");
    const std::optional<DeviceIdentity> remade = identifyDevice(path("node"));
    QVERIFY(remade && remade != node);
    QTRY_VERIFY(stampsLaterThan(m_dir->path(), remade->changedNs));
    put(path("node"), "changed");
    const std::optional<DeviceIdentity> written = identifyDevice(path("node"));
    QVERIFY(written && written != remade && written->sameNode(*remade));

    PtyPair pty;
    QVERIFY(pty.isValid());
    const std::optional<DeviceIdentity> line = identifyDevice(pty.devicePath());
    QVERIFY(line && line->pseudoTerminal());
}

void TestDeviceWatch::changeIsSeen_data()
{
    QTest::addColumn<QString>("watched");       // the device's path
    QTest::addColumn<QStringList>("folders");   // made before the watch starts
    QTest::addColumn<QString>("linkTarget");    // the watched path is a link to it
    QTest::addColumn<QString>("appears");       // made while watching: a folder when it ends in /
    QTest::addColumn<QString>("appearsLinkTo"); // ... or a link to this
    QTest::addColumn<QStringList>("watching");  // the folders watched afterwards

    QTest::newRow("node in its folder") << "dev/ttyUSB0" << QStringList{"dev"} << ""
                                        << "dev/ttyUSB0"
                                        << "" << QStringList{"dev"};
    // The watch follows the new link to its target's folder.
    QTest::newRow("link put in place") << "links/line" << QStringList{"links", "pts"} << ""
                                       << "links/line"
                                       << "pts/3" << QStringList{"links", "pts"};
    QTest::newRow("target of a link") << "links/line" << QStringList{"links", "pts"} << "pts/7"
                                      << "pts/7"
                                      << "" << QStringList{"links", "pts"};
    // /dev/serial/by-id is gone while no adapter is plugged in.
    QTest::newRow("missing folder on the way") << "serial/by-id/adapter" << QStringList{} << ""
                                               << "serial/by-id/"
                                               << "" << QStringList{"serial/by-id"};
}

void TestDeviceWatch::changeIsSeen()
{
    QFETCH(QString, watched);
    QFETCH(QStringList, folders);
    QFETCH(QString, linkTarget);
    QFETCH(QString, appears);
    QFETCH(QString, appearsLinkTo);
    QFETCH(QStringList, watching);

    for (const QString &folder : folders)
        QVERIFY(QDir(m_dir->path()).mkpath(folder));
    if (!linkTarget.isEmpty())
        QVERIFY(placeLink(path(watched), path(linkTarget)));

    DeviceWatch watch;
    QSignalSpy changed(&watch, &DeviceWatch::changed);
    watch.start(path(watched));
    QVERIFY(watch.isActive());
    QVERIFY(!watch.isPolling());

    if (!appearsLinkTo.isEmpty())
        QVERIFY(placeLink(path(appears), path(appearsLinkTo)));
    else if (appears.endsWith(u'/'))
        QVERIFY(QDir(m_dir->path()).mkpath(appears));
    else
        put(path(appears), "");
    QTRY_VERIFY(changed.count() > 0);

    QStringList expected;
    for (const QString &folder : watching)
        expected << QDir::cleanPath(path(folder));
    QStringList actual = watch.watchedFolders();
    actual.sort();
    QCOMPARE(actual, expected);
    QVERIFY(!watch.isPolling());

    watch.stop();
    QVERIFY(!watch.isActive());
    QCOMPARE(watch.watchedFolders(), QStringList());
}

void TestDeviceWatch::quietWithoutChangeAndPollsWhenAsked()
{
    // A watch that polls beside it marks the time: once it has looked twice,
    // a second has passed in which the quiet one would have looked too.
    DeviceWatch clock;
    QSignalSpy ticks(&clock, &DeviceWatch::changed);
    clock.start(path("elsewhere"));
    clock.setPolling(true);

    DeviceWatch watch;
    QSignalSpy changed(&watch, &DeviceWatch::changed);
    watch.start(path("ttyUSB0"));
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 5000);
    QCOMPARE(changed.count(), 0);

    watch.setPolling(true);
    QVERIFY(watch.isPolling());
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 2, 3000);

    watch.stop();
    QVERIFY(!watch.isPolling());
    const qsizetype seen = changed.count();
    const qsizetype ticked = ticks.count();
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= ticked + 2, 5000);
    QCOMPARE(changed.count(), seen);
}

QTEST_MAIN(TestDeviceWatch)
#include "tst_device_watch.moc"
