// The reconnector: which node under the lost name is a return, on links the
// test points; and after the operator chose another port, on links to
// pseudo-terminals, put in place and taken away as a device's link is.

#include "platform/device_watch.h"
#include "platform/qt_serial_port.h"
#include "platform/reconnector.h"
#include "tests/support/files.h"
#include "tests/support/port_double.h"
#include "tests/support/pty_pair.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class TestReconnector : public QObject
{
    Q_OBJECT

private slots:
    void onlyAnotherNodeIsAReturn();
    void followsThePortChosenLast();
};

void TestReconnector::onlyAnotherNodeIsAReturn()
{
    // The port's name is a link that stays in place; it leads through a
    // second link, which the test points, to a node. Pointing the second
    // link changes the folder the reconnector watches, and leaves the name
    // leading either to the node that went away or to a new one.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("line"));
    const QString current = dir.filePath(QStringLiteral("current"));
    const QString gone = dir.filePath(QStringLiteral("node-gone"));
    const QString fresh = dir.filePath(QStringLiteral("node-fresh"));
    for (const QString &node : {gone, fresh}) {
        QFile file(node);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(placeLink(current, gone));
    QVERIFY(placeLink(name, current));

    PortDouble port;
    port.setDeviceName(name);
    Reconnector reconnector(port);
    QSignalSpy reopened(&reconnector, &Reconnector::reopened);
    QSignalSpy refused(&reconnector, &Reconnector::refused);
    QVERIFY(port.setPortOpen(true));
    reconnector.remember();
    port.loseLine(QStringLiteral("Input/output error"));
    QVERIFY(!port.portOpen());
    QVERIFY(reconnector.isWaiting());

    // The first look, and a change that leaves the name on the same node:
    // the device that went away is not its own return.
    QSignalSpy changed(&reconnector.watch(), &DeviceWatch::changed);
    QVERIFY(placeLink(current, gone));
    QVERIFY(changed.wait(10000));
    QVERIFY(!port.portOpen());
    QCOMPARE(reopened.count(), 0);
    QVERIFY(reconnector.isWaiting());

    // A new node under the name is.
    QVERIFY(placeLink(current, fresh));
    QVERIFY(reopened.wait(10000));
    QVERIFY(port.portOpen());
    QCOMPARE(port.deviceName(), name);
    QVERIFY(!reconnector.isWaiting());
    QCOMPARE(port.calls.count(QStringLiteral("open")), 2);
    QCOMPARE(refused.count(), 0);
}

void TestReconnector::followsThePortChosenLast()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first"));
    const QString second = dir.filePath(QStringLiteral("second"));
    auto firstLine = std::make_unique<PtyPair>();
    auto secondLine = std::make_unique<PtyPair>();
    QVERIFY(firstLine->isValid() && secondLine->isValid());
    QVERIFY(placeLink(first, firstLine->devicePath()));
    QVERIFY(placeLink(second, secondLine->devicePath()));

    QtSerialPort port(first);
    Reconnector reconnector(port);
    QSignalSpy reopened(&reconnector, &Reconnector::reopened);
    QSignalSpy refused(&reconnector, &Reconnector::refused);
    QVERIFY(port.setPortOpen(true));
    reconnector.remember();

    // The first device goes away, and its return is waited for.
    firstLine->closeFar();
    QTRY_VERIFY(!port.portOpen());
    QVERIFY(reconnector.isWaiting());

    // The operator chooses the second port, which another program holds for
    // the moment, and lets go of it afterwards: nothing in the folder says so.
    auto holder = std::make_unique<QtSerialPort>(second);
    QVERIFY(holder->setPortOpen(true));
    reconnector.forget();
    port.setDeviceName(second);
    QCOMPARE(port.setPortOpen(true).cause(), Cause::Busy);
    holder.reset();

    // The first device comes back under its name: nothing is opened, not the
    // port chosen either, which only the operator opens now.
    DeviceWatch seen;
    QSignalSpy changed(&seen, &DeviceWatch::changed);
    seen.start(first);
    firstLine = std::make_unique<PtyPair>();
    QVERIFY(placeLink(first, firstLine->devicePath()));
    QTRY_VERIFY(changed.count() > 0);
    // The reconnector's own watch reads its notification in the same pass; a
    // reopening would happen there.
    QCoreApplication::processEvents();
    QVERIFY(!port.portOpen());
    QCOMPARE(reopened.count(), 0);
    QVERIFY(!reconnector.isWaiting());

    // Opened by the operator, the second port's loss is followed, and the
    // port opened again on it.
    QVERIFY(port.setPortOpen(true));
    reconnector.remember();
    secondLine->closeFar();
    QTRY_VERIFY(!port.portOpen());
    QVERIFY(reconnector.isWaiting());
    secondLine = std::make_unique<PtyPair>();
    QVERIFY(placeLink(second, secondLine->devicePath()));
    QVERIFY(reopened.wait(10000));
    QVERIFY(port.portOpen());
    QCOMPARE(port.deviceName(), second);
    QVERIFY(port.output(QByteArrayView("back")));
    QCOMPARE(secondLine->read(4, 2s), QByteArray("back"));
    QCOMPARE(firstLine->read(1, 100ms), QByteArray());
    QCOMPARE(refused.count(), 0);
}

QTEST_GUILESS_MAIN(TestReconnector)
#include "tst_reconnector.moc"
