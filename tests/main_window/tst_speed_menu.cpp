// The line's speed past the designed buttons and the port let go and taken
// back, through the menu "回線": the submenu "速度", the box "その他の速度…",
// "ポートを閉じる" and "ポートを開く", read back at the far end of a real line.

#include "main_window/line_menu.h"
#include "main_window/main_window.h"
#include "platform/qt_serial_port.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/line_speed.h"
#include "tests/support/lock_files.h"
#include "tests/support/port_double.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_notifier.h"

#include <QAction>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(LineState)

namespace {

// The main window on a real port, opened, whose line's far end the test
// holds: auto &&[pty, port, notifier, form] = OnPty();
struct OnPty {
    OnPty() { form.openPort(); }

    PtyPair pty;
    QtSerialPort port{pty.devicePath()};
    RecordingNotifier notifier;
    MainWindow form{port, notifier};
};

// The main window on the port double, not yet opened.
struct OnDouble {
    PortDouble port;
    RecordingNotifier notifier;
    MainWindow form{port, notifier};
};

QString field(const MainWindow &form, const char *name)
{
    return control<QLabel>(form, name)->text();
}

void click(MainWindow &form, const char *name)
{
    QTest::mouseClick(control<QAbstractButton>(form, name), Qt::LeftButton);
}

// The designed speed buttons ticked, by name.
QStringList tickedDesignedSpeeds(const MainWindow &form)
{
    QStringList ticked;
    for (const QRadioButton *option : control<QGroupBox>(form, "Frame1")->findChildren<QRadioButton *>()) {
        if (option->isChecked())
            ticked << option->objectName();
    }
    return ticked;
}

// The speeds the submenu "速度" shows ticked.
QList<int> tickedMenuSpeeds(LineMenu &menu)
{
    QList<int> ticked;
    for (QAction *item : menu.speedItems() + QList<QAction *>{menu.chosenSpeedItem()}) {
        if (item->isChecked() && item->isVisible())
            ticked << item->data().toInt();
    }
    return ticked;
}

QAction *speedItem(LineMenu &menu, int baud)
{
    const QList<QAction *> items = menu.speedItems();
    const auto found = std::find_if(items.cbegin(), items.cend(),
                                    [&](QAction *item) { return item->data().toInt() == baud; });
    if (found == items.cend())
        qFatal("no item for %d in the menu 速度", baud);
    return *found;
}

// Types `baud` into the box "その他の速度…" and takes it, as the operator would.
bool chooseInTheBox(MainWindow &form, int baud)
{
    form.lineMenu().otherSpeedItem()->trigger();
    auto *box = form.findChild<QInputDialog *>(QStringLiteral("otherSpeedBox"));
    if (!box || !box->isVisible())
        return false;
    box->setIntValue(baud);
    box->accept();
    return true;
}

bool lockedNow(const QString &device)
{
    return anyExists(lockFilePaths(device));
}

} // namespace

class TestSpeedMenu : public QObject
{
    Q_OBJECT

private slots:
    void speedsReadBackAtTheFarEnd_data();
    void speedsReadBackAtTheFarEnd();
    void refusedSpeedIsNamed();
    void chooseLineSetsTheOptionsWithoutApplying_data();
    void chooseLineSetsTheOptionsWithoutApplying();
    void closeAndOpenAgain();
    void anUploadLeavesTheLineAsItIs();
};

void TestSpeedMenu::speedsReadBackAtTheFarEnd_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("listed"); // in the submenu; else typed into the box
    QTest::addColumn<bool>("coded");  // the system has a speed code for it

    for (const int baud : LineMenu::kSpeeds)
        QTest::addRow("%d", baud) << baud << true << true;
    QTest::newRow("31250 in the box") << 31250 << false << false;
    QTest::newRow("250000 in the box") << 250000 << false << false;
    QTest::newRow("a listed one in the box") << 115200 << false << true;
}

void TestSpeedMenu::speedsReadBackAtTheFarEnd()
{
    QFETCH(int, baud);
    QFETCH(bool, listed);
    QFETCH(bool, coded);

    auto &&[pty, port, notifier, form] = OnPty();
    QVERIFY(port.portOpen());
    // An option changed before goes with the speed, as with "setting".
    control<QRadioButton>(form, mainForm::kStopBits2)->click();
    if (listed)
        speedItem(form.lineMenu(), baud)->trigger();
    else
        QVERIFY(chooseInTheBox(form, baud));

    const std::optional<LineSpeed> speed = lineSpeedOf(pty.farFd());
    QVERIFY(speed);
    QCOMPARE(speed->output, unsigned(baud));
    QCOMPARE(speed->input, unsigned(baud));
    QCOMPARE(speed->inBits, !coded);
    QCOMPARE(field(form, "lineSettings"), QStringLiteral("%1 8N2 フロー無し").arg(baud));
    QCOMPARE(notifier.texts, QStringList());
    QCOMPARE(tickedDesignedSpeeds(form), QStringList());
    QCOMPARE(tickedMenuSpeeds(form.lineMenu()), QList<int>{baud});
    QCOMPARE(form.chosenLine().settings.baud, baud);
    // The line carries bytes at it.
    form.setTextAreaText(QStringLiteral("fast"));
    click(form, mainForm::kSendButton);
    QCOMPARE(pty.read(4, 2s), QByteArray("fast"));

    // A designed button ticked and "setting" go back to it.
    control<QRadioButton>(form, mainForm::kBaud2400)->click();
    QCOMPARE(tickedMenuSpeeds(form.lineMenu()), QList<int>());
    QVERIFY(!form.lineMenu().chosenSpeedItem()->isVisible());
    click(form, mainForm::kSettingButton);
    QCOMPARE(lineSpeedOf(pty.farFd())->output, 2400u);
    QVERIFY(!lineSpeedOf(pty.farFd())->inBits);
    QCOMPARE(field(form, "lineSettings"), QStringLiteral("2400 8N2 フロー無し"));
    QCOMPARE(tickedDesignedSpeeds(form), QStringList{mainForm::kBaud2400});
    QCOMPARE(notifier.texts, QStringList());
}

void TestSpeedMenu::refusedSpeedIsNamed()
{
    // A pseudo-terminal runs at any rate it is given, even 0: a line that
    // cannot make one is the double's.
    auto &&[port, notifier, form] = OnDouble();
    form.openPort();
    port.refuseBaud(921600);
    port.refuseBaud(31250);

    speedItem(form.lineMenu(), 921600)->trigger();
    QCOMPARE(notifier.texts,
             QStringList{QStringLiteral("この回線は 9600 ボーで動作します (921600 ボーは使えません)。")});
    QCOMPARE(field(form, "lineSettings"), QStringLiteral("9600 8N1 フロー無し"));
    // The choice stands, as a designed option's does.
    QCOMPARE(tickedMenuSpeeds(form.lineMenu()), QList<int>{921600});
    QCOMPARE(tickedDesignedSpeeds(form), QStringList());
    // Told once for the choice, not again on every send.
    speedItem(form.lineMenu(), 921600)->trigger();
    click(form, mainForm::kSendCrButton);
    QCOMPARE(notifier.texts.size(), 1);

    QVERIFY(chooseInTheBox(form, 31250));
    QCOMPARE(notifier.texts.size(), 2);
    QCOMPARE(notifier.texts[1],
             QStringLiteral("この回線は 9600 ボーで動作します (31250 ボーは使えません)。"));
    QCOMPARE(tickedMenuSpeeds(form.lineMenu()), QList<int>{31250});

    speedItem(form.lineMenu(), 460800)->trigger();
    QCOMPARE(field(form, "lineSettings"), QStringLiteral("460800 8N1 フロー無し"));
    QCOMPARE(notifier.texts.size(), 2);
}

void TestSpeedMenu::chooseLineSetsTheOptionsWithoutApplying_data()
{
    QTest::addColumn<LineState>("line");
    QTest::addColumn<QStringList>("ticked"); // the designed options ticked
    QTest::addColumn<QList<int>>("menu");    // the menu's speed ticked
    QTest::addColumn<LineState>("chosen");   // what the options then say

    const LineState designed{{2400, 'E', 7, 2}, FlowControl::XonXoff};
    QTest::newRow("all designed") << designed
                                  << QStringList{mainForm::kBaud2400, mainForm::kDataBits7,
                                                 mainForm::kStopBits2, mainForm::kParityEven,
                                                 mainForm::kFlowXonXoff}
                                  << QList<int>() << designed;
    const LineState listed{{115200, 'O', 8, 1}, FlowControl::RtsCts};
    QTest::newRow("a listed speed") << listed
                                    << QStringList{mainForm::kDataBits8, mainForm::kStopBits1,
                                                   mainForm::kParityOdd, mainForm::kFlowRtsCts}
                                    << QList<int>{115200} << listed;
    const LineState odd{{31250, 'N', 8, 2}, FlowControl::RtsCtsXonXoff};
    QTest::newRow("a speed not listed") << odd
                                        << QStringList{mainForm::kDataBits8, mainForm::kStopBits2,
                                                       mainForm::kParityNone, mainForm::kFlowXonRts}
                                        << QList<int>{31250} << odd;
    // No option for 6 bits: the frame is left without one and keeps the
    // line's 8.
    QTest::newRow("data bits without an option")
        << LineState{{4800, 'N', 6, 1}, FlowControl::None}
        << QStringList{mainForm::kBaud4800, mainForm::kStopBits1, mainForm::kParityNone, mainForm::kFlowNone}
        << QList<int>() << LineState{{4800, 'N', 8, 1}, FlowControl::None};
}

void TestSpeedMenu::chooseLineSetsTheOptionsWithoutApplying()
{
    QFETCH(LineState, line);
    QFETCH(QStringList, ticked);
    QFETCH(QList<int>, menu);
    QFETCH(LineState, chosen);

    auto &&[port, notifier, form] = OnDouble();
    // From a menu speed, so that a designed one must take its place.
    form.chooseLine({{57600, 'N', 8, 1}, FlowControl::None});
    form.chooseLine(line);
    QStringList tickedNow;
    for (const QRadioButton *option : form.findChildren<QRadioButton *>()) {
        if (option->isChecked())
            tickedNow << option->objectName();
    }
    std::sort(tickedNow.begin(), tickedNow.end());
    std::sort(ticked.begin(), ticked.end());
    QCOMPARE(tickedNow, ticked);
    QCOMPARE(tickedMenuSpeeds(form.lineMenu()), menu);
    QCOMPARE(form.chosenLine(), chosen);
    QCOMPARE(port.calls, QStringList());

    // The port opens with them.
    form.openPort();
    QCOMPARE(port.calls.value(0), QStringLiteral("open"));
    QCOMPARE(port.line(), chosen);
    QCOMPARE(notifier.texts, QStringList());
}

void TestSpeedMenu::closeAndOpenAgain()
{
    auto &&[pty, port, notifier, form] = OnPty();
    LineMenu &menu = form.lineMenu();
    QSignalSpy chosen(&form, &MainWindow::portChosen);
    // The items act as they show without the menu opened first.
    QVERIFY(menu.closePortItem()->isEnabled());
    QVERIFY(!menu.openPortItem()->isEnabled());
    QVERIFY(lockedNow(pty.devicePath()));

    menu.closePortItem()->trigger();
    QVERIFY(!port.portOpen());
    QVERIFY(!lockedNow(pty.devicePath()));
    QCOMPARE(field(form, "lineState"), QStringLiteral("閉じています"));
    QCOMPARE(chosen.count(), 1);
    QVERIFY(!menu.closePortItem()->isEnabled());
    QVERIFY(menu.openPortItem()->isEnabled());
    // Sends are refused as on a closed port, and nothing reaches the line.
    click(form, mainForm::kSendCrButton);
    QCOMPARE(notifier.texts,
             QStringList{QStringLiteral("シリアルポート %1 が閉じています。").arg(pty.devicePath())});
    QCOMPARE(pty.readAvailable(), QByteArray());

    // A speed chosen meanwhile is the one the port opens with.
    speedItem(menu, 57600)->trigger();
    QCOMPARE(notifier.texts.size(), 1);
    menu.openPortItem()->trigger();
    QVERIFY(port.portOpen());
    QCOMPARE(port.deviceName(), pty.devicePath());
    QVERIFY(lockedNow(pty.devicePath()));
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(lineSpeedOf(pty.farFd())->output, 57600u);
    QCOMPARE(field(form, "lineState"), QStringLiteral("開いています"));
    QCOMPARE(field(form, "lineSettings"), QStringLiteral("57600 8N1 フロー無し"));
    QVERIFY(menu.closePortItem()->isEnabled());
    QVERIFY(!menu.openPortItem()->isEnabled());
    click(form, mainForm::kSendCrButton);
    QCOMPARE(pty.read(1, 2s), QByteArray("\r"));
    QCOMPARE(notifier.texts.size(), 1);
}

void TestSpeedMenu::anUploadLeavesTheLineAsItIs()
{
    auto &&[port, notifier, form] = OnDouble();
    form.openPort();
    port.calls.clear();
    form.setFileCommandEnabled(false);
    QVERIFY(!form.lineMenu().menuAction()->isEnabled());
    // Requests that reach the window anyway change nothing.
    form.closePort();
    speedItem(form.lineMenu(), 115200)->trigger();
    form.chooseSpeed(31250);
    QVERIFY(port.portOpen());
    QCOMPARE(port.calls, QStringList());
    QCOMPARE(tickedDesignedSpeeds(form), QStringList{mainForm::kBaud9600});
    QCOMPARE(tickedMenuSpeeds(form.lineMenu()), QList<int>());
    QVERIFY(!form.findChild<QInputDialog *>(QStringLiteral("otherSpeedBox")));
    form.lineMenu().otherSpeedItem()->trigger();
    QVERIFY(!form.findChild<QInputDialog *>(QStringLiteral("otherSpeedBox")));
    form.setFileCommandEnabled(true);
    QVERIFY(form.lineMenu().menuAction()->isEnabled());
}

QTEST_MAIN(TestSpeedMenu)
#include "tst_speed_menu.moc"
