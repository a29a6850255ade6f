// The status bar under the main window: the line's short form, the counts,
// the modem lines, how the port stands through an open, a loss and a
// refusal, and the notes of what an action did; the line menu's items as
// the line has them, and why a greyed one is greyed.

#include "main_window/line_menu.h"
#include "main_window/line_status_bar.h"
#include "main_window/main_window.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/port_double.h"
#include "tests/support/recording_notifier.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

class TestLineStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void lineSummary_data();
    void lineSummary();
    void countsAndModemLines();
    void countsMoveOnUnderSteadyTraffic();
    void stateFollowsThePort();
    void neverWidensTheWindow();
    void modemLinesAndTheLineMenu();
    void notesGiveWayToTheFields();
};

// Each flow value stands in one row, and the formats differ so that swapped fields show: {2400,
// 'E', 7, 2} has to read 7E2, data bits before parity, although the line's struct takes parity
// first.
void TestLineStatusBar::lineSummary_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<char>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<FlowControl>("flow");
    QTest::addColumn<QString>("shown");
    QTest::newRow("start") << 9600 << 'N' << 8 << 1 << FlowControl::None
                           << QStringLiteral("9600 8N1 フロー無し");
    QTest::newRow("even") << 2400 << 'E' << 7 << 2 << FlowControl::XonXoff
                          << QStringLiteral("2400 7E2 XON/XOFF");
    QTest::newRow("odd") << 300 << 'O' << 8 << 1 << FlowControl::RtsCts << QStringLiteral("300 8O1 RTS/CTS");
    QTest::newRow("both") << 4800 << 'N' << 7 << 1 << FlowControl::RtsCtsXonXoff
                          << QStringLiteral("4800 7N1 XON/XOFF+RTS/CTS");
}

void TestLineStatusBar::lineSummary()
{
    QFETCH(int, baud);
    QFETCH(char, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QFETCH(FlowControl, flow);
    QFETCH(QString, shown);
    // The leading :: is needed: inside this class the bare name finds the test slot, which takes
    // no arguments.
    QCOMPARE(::lineSummary({{baud, parity, dataBits, stopBits}, flow}), shown);
}

void TestLineStatusBar::countsAndModemLines()
{
    QCOMPARE(byteCountText(0), QStringLiteral("0"));
    QCOMPARE(byteCountText(999), QStringLiteral("999"));
    QCOMPARE(byteCountText(12345), QStringLiteral("12,345"));
    // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number holds; a count
    // cut to 32 bits would read 0 here.
    QCOMPARE(byteCountText(4294967296), QStringLiteral("4,294,967,296"));
    // Having no reading is shown as a dash, which keeps it apart from four lines that are all off.
    QCOMPARE(modemLinesText(std::nullopt), QStringLiteral("—"));
    QCOMPARE(modemLinesText(ModemLines{true, false, true, false}), QStringLiteral("CTS● DSR○ DCD● RI○"));

    // Counts arrive per read; the bar shows the latest.
    LineStatusBar bar;
    bar.setCounts(1, 0);
    bar.setCounts(12345, 678);
    // The bar writes counts on a timer, so the first label is waited for. The second is compared
    // at once, which holds only while one update sets both.
    QTRY_COMPARE(control<QLabel>(bar, "lineReceived")->text(), QStringLiteral("受信 12,345 B"));
    QCOMPARE(control<QLabel>(bar, "lineSent")->text(), QStringLiteral("送信 678 B"));
}

void TestLineStatusBar::countsMoveOnUnderSteadyTraffic()
{
    // A read about every millisecond: the line is never quiet, and the
    // shown count still moves on while the bytes keep coming.
    LineStatusBar bar;
    qint64 received = 0;
    QTimer traffic;
    connect(&traffic, &QTimer::timeout, &bar, [&] { bar.setCounts(++received, 0); });
    traffic.start(1);
    auto shown = [&] { return control<QLabel>(bar, "lineReceived")->text(); };
    const QString before = shown();
    QTRY_VERIFY(shown() != before);
    const QString next = shown();
    QTRY_VERIFY(shown() != next);
}

void TestLineStatusBar::stateFollowsThePort()
{
    PortDouble port;
    RecordingNotifier notifier;
    MainWindow form{port, notifier};
    auto state = [&] { return control<QLabel>(form, "lineState")->text(); };
    QCOMPARE(control<QLabel>(form, "lineDevice")->text(), QStringLiteral("/dev/double"));
    QCOMPARE(state(), QStringLiteral("閉じています"));
    // A closed port has no settings to show, so the options selected in the window do not appear
    // here.
    QCOMPARE(control<QLabel>(form, "lineSettings")->text(), QStringLiteral("—"));

    form.openPort();
    QCOMPARE(state(), QStringLiteral("開いています"));
    QCOMPARE(control<QLabel>(form, "lineSettings")->text(), QStringLiteral("9600 8N1 フロー無し"));

    // A device that comes back under its name is waited for; a
    // pseudo-terminal's number is not.
    port.loseLine(QStringLiteral("Input/output error"));
    QCOMPARE(state(), QStringLiteral("切断: 戻るのを待っています"));
    QCOMPARE(control<QLabel>(form, "lineState")->toolTip(), QStringLiteral("Input/output error"));
    form.lineRefused(Failure(Cause::Busy, QStringLiteral("Device or resource busy")));
    QCOMPARE(state(), QStringLiteral("開けません"));
    // The reason is looked for inside the tooltip because the window may add advice to it, as it
    // does for a busy port.
    QVERIFY(
        control<QLabel>(form, "lineState")->toolTip().contains(QStringLiteral("Device or resource busy")));
    form.openPort();
    form.lineReturned();
    QCOMPARE(state(), QStringLiteral("開いています"));

    QVERIFY(port.setPortOpen(false));
    // Under this name the loss below leads straight to the closed state, where /dev/double went on
    // to wait.
    port.setDeviceName(QStringLiteral("/dev/pts/9"));
    form.openPort();
    port.loseLine(QStringLiteral("hang-up"));
    QCOMPARE(state(), QStringLiteral("閉じています"));

    port.failOpen(Failure(Cause::NotFound, QStringLiteral("No such file or directory")));
    form.openPort();
    QCOMPARE(state(), QStringLiteral("開けません"));
    // The tooltip is the whole message the operator was given, with the device and the advice, not
    // the bare reason.
    QCOMPARE(control<QLabel>(form, "lineState")->toolTip(), notifier.texts.last());
}

void TestLineStatusBar::neverWidensTheWindow()
{
    PortDouble port;
    RecordingNotifier notifier;
    MainWindow form{port, notifier};
    const int designed = form.width();
    LineStatusBar &bar = form.lineStatus();
    bar.setDevice(QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    bar.setState(PortState::WaitingForReturn);
    bar.setLine(LineState{{9600, 'E', 7, 2}, FlowControl::RtsCtsXonXoff});
    bar.setCounts(4294967296, 4294967296);
    bar.setNotShown(4294967296);
    bar.setModemLines(ModemLines{true, true, true, true});
    bar.setRecord(QStringLiteral("a-very-long-record-file-name.bin"), 4294967296);
    // The counts show when the bar's count timer fires: wait for them, so
    // the widest count text is in place before the width is read.
    QTRY_COMPARE(control<QLabel>(bar, "lineReceived")->text(), QStringLiteral("受信 4,294,967,296 B"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.width(), designed);
    QVERIFY2(form.minimumSizeHint().width() <= designed,
             qPrintable(QString::number(form.minimumSizeHint().width())));

    // The figures of a long run past the text area's bound are read whole;
    // the path gives way to them.
    bar.setDevice(QStringLiteral("/dev/ttyUSB0"));
    bar.setState(PortState::Open);
    bar.setLine(LineState{{9600, 'N', 8, 1}, FlowControl::None});
    bar.setCounts(40123456, 1234);
    bar.setNotShown(39999999);
    bar.clearRecord();
    auto whole = [&bar](const char *name) {
        const QLabel *field = control<QLabel>(bar, name);
        return field->isVisible() && field->width() >= field->sizeHint().width();
    };
    QTRY_COMPARE(control<QLabel>(bar, "lineNotShown")->text(), QStringLiteral("未表示 39,999,999 文字"));
    for (const char *name :
         {"lineState", "lineSettings", "lineNotShown", "lineReceived", "lineSent", "modemLines"})
        QTRY_VERIFY2(whole(name), name);
    QCOMPARE(form.width(), designed);
}

void TestLineStatusBar::modemLinesAndTheLineMenu()
{
    PortDouble port;
    RecordingNotifier notifier;
    MainWindow form{port, notifier};
    port.setModemLines(ModemLines{true, false, false, false});
    form.openPort();
    auto modem = [&] { return control<QLabel>(form, "modemLines")->text(); };
    QCOMPARE(modem(), QStringLiteral("CTS● DSR○ DCD○ RI○"));
    port.setModemLines(ModemLines{false, true, true, false});
    QCOMPARE(modem(), QStringLiteral("CTS○ DSR● DCD● RI○"));

    // Both output lines are on once a port opens; the menu shows and sets them.
    LineMenu &menu = form.lineMenu();
    menu.refresh();
    QVERIFY(menu.dtrItem()->isEnabled() && menu.dtrItem()->isChecked());
    QVERIFY(menu.rtsItem()->isEnabled() && menu.rtsItem()->isChecked());
    menu.dtrItem()->trigger();
    QCOMPARE(port.outputLine(OutputLine::Dtr), std::optional<bool>(false));
    QVERIFY(!menu.dtrItem()->isChecked());
    // RTS belongs to RTS/CTS flow control while it runs.
    control<QRadioButton>(form, mainForm::kFlowRtsCts)->click();
    QTest::mouseClick(control<QPushButton>(form, mainForm::kSettingButton), Qt::LeftButton);
    menu.refresh();
    QVERIFY(!menu.rtsItem()->isEnabled());
    // Each greyed item says why in its tooltip; one that acts says nothing
    // more than its caption.
    QVERIFY(menu.toolTipsVisible());
    QCOMPARE(menu.rtsItem()->toolTip(), QStringLiteral("RTS は RTS/CTS フロー制御が使っています。"));
    QCOMPARE(menu.dtrItem()->toolTip(), QStringLiteral("DTR"));
    QCOMPARE(menu.openPortItem()->toolTip(), QStringLiteral("ポートは開いています。"));

    // A break: greyed while it lasts, then the status bar says it was sent.
    menu.breakItem()->trigger();
    QVERIFY(port.calls.contains(QStringLiteral("break 250")));
    QVERIFY(!menu.breakItem()->isEnabled());
    QCOMPARE(menu.breakItem()->toolTip(), QStringLiteral("ブレークを送信しています。"));
    QTRY_VERIFY(menu.breakItem()->isEnabled());
    QCOMPARE(form.lineStatus().note(), QStringLiteral("ブレークを送信しました (250 ms)"));
    QCOMPARE(notifier.texts, QStringList());

    // A lost line has no modem lines to show; a break cut short by the loss
    // is not told as sent.
    menu.breakItem()->trigger();
    form.lineStatus().showNote(QString());
    port.loseLine(QStringLiteral("Input/output error"));
    QCOMPARE(modem(), QStringLiteral("—"));
    menu.refresh();
    QVERIFY(!menu.dtrItem()->isEnabled());
    QVERIFY(!menu.breakItem()->isEnabled());
    QCOMPARE(form.lineStatus().note(), QString());
    for (QAction *item : {menu.dtrItem(), menu.rtsItem(), menu.breakItem(), menu.closePortItem()})
        QCOMPARE(item->toolTip(), QStringLiteral("ポートが閉じています。"));

    // A line without modem lines, as a pseudo-terminal.
    port.setModemLines(std::nullopt);
    form.openPort();
    menu.refresh();
    for (QAction *item : {menu.dtrItem(), menu.rtsItem()}) {
        QVERIFY(!item->isEnabled());
        QCOMPARE(item->toolTip(), QStringLiteral("この回線にはモデム制御線がありません (疑似端末など)。"));
    }
}

void TestLineStatusBar::notesGiveWayToTheFields()
{
    PortDouble port;
    RecordingNotifier notifier;
    MainWindow form{port, notifier};
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    LineStatusBar &bar = form.lineStatus();
    auto *note = control<QLabel>(bar, "lineNote");
    auto *state = control<QLabel>(bar, "lineState");
    const int height = bar.height();

    const QString text =
        QStringLiteral("記録を止めました (1 B):\n/a/path/that/is/much/longer/than/the/bar/is/wide/"
                       "and/longer/still/record.bin");
    bar.showNote(text);
    QVERIFY(note->isVisible() && !state->isVisible());
    QCOMPARE(note->toolTip(), text);
    QCOMPARE(bar.height(), height);
    // The fields return after a while, kept up to date under the note.
    bar.setNoteTime(std::chrono::milliseconds(1));
    bar.setState(PortState::Open);
    bar.showNote(QStringLiteral("ブレークを送信しました (250 ms)"));
    QTRY_VERIFY(state->isVisible());
    QVERIFY(!note->isVisible());
    QCOMPARE(bar.note(), QString());
    QCOMPARE(state->text(), QStringLiteral("開いています"));
}

// The class has Q_OBJECT in a source file, so its generated moc code is included below, after the
// class definition it needs.
QTEST_MAIN(TestLineStatusBar)
#include "tst_line_status_bar.moc"
