// The port double keeps the contract of the real port for the modem lines
// and the break, which the window tests lean on.

#include "tests/support/port_double.h"

#include <QSignalSpy>
#include <QTest>

class TestPortDouble : public QObject
{
    Q_OBJECT

private slots:
    void modemLinesAsTheTestSetsThem();
    void breakIsRecordedAndEnds_data();
    void breakIsRecordedAndEnds();
};

void TestPortDouble::modemLinesAsTheTestSetsThem()
{
    PortDouble port;
    QSignalSpy changed(&port, &SerialPort::modemLinesChanged);
    QVERIFY(port.setPortOpen(true));
    // None until the test gives it some, as on a pseudo-terminal.
    QCOMPARE(port.modemLines(), std::nullopt);
    QCOMPARE(port.outputLine(OutputLine::Dtr), std::nullopt);
    QCOMPARE(port.setOutputLine(OutputLine::Dtr, false).cause(), Cause::NoModemLines);

    const ModemLines cts{true, false, false, false};
    port.setModemLines(cts);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<ModemLines>(), cts);
    QCOMPARE(port.modemLines(), cts);
    QCOMPARE(port.outputLine(OutputLine::Dtr), true);
    QCOMPARE(port.outputLine(OutputLine::Rts), true);
    QVERIFY(port.setOutputLine(OutputLine::Rts, false));
    QCOMPARE(port.outputLine(OutputLine::Rts), false);
    QCOMPARE(port.outputLine(OutputLine::Dtr), true);

    // Closed: nothing to read, nothing told; opened again, both lines on.
    QVERIFY(port.setPortOpen(false));
    port.setModemLines(ModemLines{});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(port.modemLines(), std::nullopt);
    QCOMPARE(port.setOutputLine(OutputLine::Dtr, true).cause(), Cause::Closed);
    QVERIFY(port.setPortOpen(true));
    QCOMPARE(port.modemLines(), ModemLines{});
    QCOMPARE(port.outputLine(OutputLine::Rts), true);
    QCOMPARE(port.calls, (QStringList{"open", "line 9600,N,8,1 h0", "close", "open", "line 9600,N,8,1 h0"}));
}

void TestPortDouble::breakIsRecordedAndEnds_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("its time runs out") << "timer";
    QTest::newRow("the port closes") << "close";
    QTest::newRow("the line is lost") << "loss";
}

void TestPortDouble::breakIsRecordedAndEnds()
{
    QFETCH(QString, end);
    PortDouble port;
    QCOMPARE(port.sendBreak(250).cause(), Cause::Closed);
    QVERIFY(port.setPortOpen(true));
    QSignalSpy ended(&port, &SerialPort::breakEnded);
    QVERIFY(port.sendBreak(250));
    QVERIFY(port.breakUnderWay());
    QCOMPARE(port.sendBreak(100).cause(), Cause::Breaking);
    QCOMPARE(ended.count(), 0);
    if (end == u"timer") {
        QVERIFY(ended.wait(1000));
    } else if (end == u"close") {
        QVERIFY(port.setPortOpen(false));
    } else {
        port.loseLine(QStringLiteral("gone"));
    }
    QCOMPARE(ended.count(), 1);
    QVERIFY(!port.breakUnderWay());
    // The zero timer of a break that was ended tells nothing more.
    QCoreApplication::processEvents();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(port.calls.mid(2, 1), QStringList{"break 250"});
}

QTEST_GUILESS_MAIN(TestPortDouble)
#include "tst_port_double.moc"
