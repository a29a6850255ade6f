// The ports the system lists, and the node a path leads to through links.

#include "platform/port_list.h"
#include "tests/support/files.h"
#include "tests/support/pty_pair.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestPortList : public QObject
{
    Q_OBJECT

private slots:
    void portNodeThroughLinks_data();
    void portNodeThroughLinks();
    void listedPortsInTheSystemsOrder();
};

void TestPortList::portNodeThroughLinks_data()
{
    QTest::addColumn<QString>("path");     // in the test's folder, where "node" is a file
    QTest::addColumn<QString>("expected"); // in the test's folder
    QTest::newRow("the node itself") << "node"
                                     << "node";
    QTest::newRow("a link") << "link"
                            << "node";
    QTest::newRow("a link to a link, relative") << "chain"
                                                << "node";
    QTest::newRow("through a linked folder") << "folder-link/inner"
                                             << "folder/inner";
    QTest::newRow("a link that leads nowhere, kept as named") << "sub/../dangling"
                                                              << "dangling";
    QTest::newRow("nothing there") << "./missing"
                                   << "missing";
}

void TestPortList::portNodeThroughLinks()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder itself may lie behind a link (/tmp on some systems).
    const QString root = QDir(dir.path()).canonicalPath();
    const auto at = [&](const char *name) { return QFile::encodeName(root + u'/' + QLatin1String(name)); };
    put(root + QStringLiteral("/node"), "x");
    QVERIFY(QDir(root).mkpath(QStringLiteral("folder")));
    QVERIFY(QDir(root).mkpath(QStringLiteral("sub")));
    put(root + QStringLiteral("/folder/inner"), "y");
    QCOMPARE(::symlink(at("node").constData(), at("link").constData()), 0);
    QCOMPARE(::symlink("link", at("chain").constData()), 0);
    QCOMPARE(::symlink("folder", at("folder-link").constData()), 0);
    QCOMPARE(::symlink("gone", at("dangling").constData()), 0);

    QCOMPARE(portNode(root + u'/' + path), root + u'/' + expected);
}

void TestPortList::listedPortsInTheSystemsOrder()
{
    // A pseudo-terminal is never listed; whatever the machine has is, in
    // order, with a stable name that leads to the same node where it has one.
    PtyPair pty;
    QVERIFY(pty.isValid());
    const QList<ListedPort> ports = listPorts();
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    QCOMPARE(ports.size(), infos.size());
    for (qsizetype i = 0; i < ports.size(); ++i) {
        QCOMPARE(ports[i].path, infos[i].systemLocation());
        QVERIFY(ports[i].path != pty.devicePath());
        if (!ports[i].byId.isEmpty()) {
            QVERIFY(ports[i].byId.startsWith(QStringLiteral("/dev/serial/by-id/")));
            QCOMPARE(portNode(ports[i].byId), portNode(ports[i].path));
        }
    }
}

QTEST_GUILESS_MAIN(TestPortList)
#include "tst_port_list.moc"
