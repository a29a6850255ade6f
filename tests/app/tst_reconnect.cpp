// A lost line comes back by itself: the program as it is wired, on the line
// of the simulated device, which is stopped and started again under the same
// name while the program runs.

#include "app/program.h"
#include "file_dialog/file_dialog.h"
#include "main_window/line_menu.h"
#include "main_window/line_status_bar.h"
#include "main_window/main_window.h"
#include "main_window/message_box_notifier.h"
#include "platform/clock.h"
#include "platform/device_watch.h"
#include "platform/qt_serial_port.h"
#include "platform/reconnector.h"
#include "tests/support/checked.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/device_log.h"
#include "tests/support/device_process.h"
#include "tests/support/files.h"
#include "tests/support/line_speed.h"
#include "tests/support/lock_files.h"
#include "tests/support/recording_notifier.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 10000;

// The program's message boxes, each message and notice recorded as well.
class RecordedBoxes final : public Notifier
{
public:
    void message(const QString &text, const QString &title = QString()) override
    {
        texts << text;
        boxes.message(text, title);
    }
    void notice(const QString &text) override
    {
        notices << text;
        boxes.notice(text);
    }

    MessageBoxNotifier boxes;
    QStringList texts;
    QStringList notices;
};

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deviceReturnsUnderItsName_data();
    void deviceReturnsUnderItsName();
    void comingAndGoingLeavesOneBox();
    void pseudoTerminalNumberIsNotReopened();
    void unopenableReturnIsReportedOnce();
    void closedPortIsNotReopened();
    void uploadStoppedByTheLossStaysStopped();
    void exitDuringTheWait(); // last: it ends the application's event loops

private:
    // A new device serving under the link name, logging to its own file.
    void startDevice();
    // The same, while a watch of the test's own looks at `where`; returns
    // once that watch has heard of the new device and the event loop has
    // had the turn in which a watch of the program's would have heard too.
    void startDeviceSeenAt(const QString &where);
    void startProgram(const QString &device);
    // Sends `text` and a CR from the text area; the device's echo is all the
    // area holds afterwards.
    void exchange(const QString &text);
    QString lossText() const;

    void click(QWidget *window, const char *name) { control<QAbstractButton>(*window, name)->click(); }

    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString logPath() const { return path(QStringLiteral("device%1.log").arg(m_devices)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_link;
    int m_devices = 0;
    std::unique_ptr<DeviceProcess> m_device;
    std::unique_ptr<QtSerialPort> m_port;
    std::unique_ptr<RecordingNotifier> m_notifier;
    std::unique_ptr<SteadyClock> m_clock;
    SteadyTimer m_timer;
    std::unique_ptr<Program> m_program;
};

void TestReconnect::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_link = path(QStringLiteral("line"));
    m_devices = 0;
}

void TestReconnect::cleanup()
{
    m_program.reset();
    m_port.reset();
    m_device.reset();
    m_clock.reset();
    m_notifier.reset();
    m_dir.reset();
}

void TestReconnect::startDevice()
{
    ++m_devices;
    m_device = std::make_unique<DeviceProcess>(
        QStringLiteral(KORVELA_DEVICE_PATH),
        QStringList{QStringLiteral("--link"), m_link, QStringLiteral("--log"), logPath()});
    QVERIFY2(!m_device->path().isEmpty(), qPrintable(m_device->errors()));
}

void TestReconnect::startDeviceSeenAt(const QString &where)
{
    DeviceWatch seen;
    QSignalSpy changed(&seen, &DeviceWatch::changed);
    seen.start(where);
    CHECKED(startDevice());
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, kWaitMs);
    // Each watch reads its own notifications: the program's are ready in the
    // same moment and are handled in this pass.
    QCoreApplication::processEvents();
}

void TestReconnect::startProgram(const QString &device)
{
    m_port = std::make_unique<QtSerialPort>(device);
    m_notifier = std::make_unique<RecordingNotifier>();
    m_clock = std::make_unique<SteadyClock>();
    m_program = std::make_unique<Program>(*m_port, *m_notifier, *m_clock, m_timer);
    m_program->start();
    QVERIFY2(m_port->portOpen(), qPrintable(m_notifier->texts.join(u'\n')));
}

void TestReconnect::exchange(const QString &text)
{
    MainWindow &mainWindow = m_program->mainWindow();
    mainWindow.setTextAreaText(text);
    click(&mainWindow, mainForm::kSendButton);
    click(&mainWindow, mainForm::kClearTextButton);
    click(&mainWindow, mainForm::kSendCrButton);
    QTRY_COMPARE_WITH_TIMEOUT(mainWindow.textAreaText(), text + QStringLiteral("\r\n"), kWaitMs);
}

QString TestReconnect::lossText() const
{
    return m_notifier->notices.value(0);
}

void TestReconnect::deviceReturnsUnderItsName_data()
{
    QTest::addColumn<bool>("killed");
    QTest::addColumn<bool>("away");

    // A stopped device takes its link away; a killed one leaves it leading
    // nowhere until the next device puts it in place again. Either way the
    // next one comes once the program has seen the name lead nowhere.
    QTest::newRow("stopped, away a while") << false << true;
    QTest::newRow("killed, away a while") << true << true;
    // Back before the program has noticed the loss: the name leads to a
    // new line, on a pseudo-terminal that is likely to have the old number.
    QTest::newRow("stopped, back at once") << false << false;
}

void TestReconnect::deviceReturnsUnderItsName()
{
    QFETCH(bool, killed);
    QFETCH(bool, away);

    CHECKED(startDevice());
    CHECKED(startProgram(m_link));
    MainWindow &mainWindow = m_program->mainWindow();
    // 2400 baud, 2 stop bits, RTS/CTS with XON/XOFF, applied by "setting".
    click(&mainWindow, mainForm::kBaud2400);
    click(&mainWindow, mainForm::kStopBits2);
    click(&mainWindow, mainForm::kFlowXonRts);
    click(&mainWindow, mainForm::kSettingButton);
    QCOMPARE(m_port->settings(), QStringLiteral("2400,N,8,2"));
    CHECKED(exchange(QStringLiteral("hello")));

    if (killed) {
        m_device->process().kill();
        QVERIFY(m_device->process().waitForFinished(5000));
    } else {
        QVERIFY2(m_device->stop(), qPrintable(m_device->errors()));
    }
    if (away) {
        QTRY_COMPARE_WITH_TIMEOUT(m_notifier->notices.size(), 1, kWaitMs);
        QVERIFY(!m_port->portOpen());
        QVERIFY(m_program->reconnector().isWaiting());
        QTRY_VERIFY_WITH_TIMEOUT(!identifyDevice(m_link), kWaitMs);
        QCoreApplication::processEvents();
        QVERIFY(!m_port->portOpen());
    }
    const QString before = mainWindow.textAreaText();
    CHECKED(startDevice());

    // The loss and the return, each told once, and nothing that waits for
    // the operator.
    QTRY_COMPARE_WITH_TIMEOUT(m_notifier->notices.size(), 2, kWaitMs);
    QCOMPARE(m_notifier->notices[1],
             QStringLiteral("シリアルポート %1 が戻りました。前と同じ設定 (2400,N,8,2) で開き直しました。")
                 .arg(m_link));
    QCOMPARE(m_notifier->texts, QStringList());
    QVERIFY2(lossText().startsWith(QStringLiteral("シリアルポート %1 との接続が切れました: ").arg(m_link)),
             qPrintable(lossText()));
    QVERIFY2(lossText().endsWith(QStringLiteral("\nポートを閉じました。装置が戻ると開き直します。")),
             qPrintable(lossText()));
    QVERIFY(m_port->portOpen());
    QVERIFY(!m_program->reconnector().isWaiting());
    QCOMPARE(mainWindow.windowTitle(), QStringLiteral("Korvela"));
    QCOMPARE(mainWindow.textAreaText(), before);
    QCOMPARE(before, QStringLiteral("hello\r\n"));
    QCOMPARE(m_port->settings(), QStringLiteral("2400,N,8,2"));
    QCOMPARE(m_port->handshaking(), FlowControl::RtsCtsXonXoff);

    // The new line carries the settings and the flow control: the line's
    // attributes are shared by every holder of its device.
    const int fd = ::open(QFile::encodeName(m_device->path()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY2(fd >= 0, strerror(errno));
    termios tio{};
    const int got = tcgetattr(fd, &tio);
    ::close(fd);
    QCOMPARE(got, 0);
    QCOMPARE(cfgetospeed(&tio), speed_t(B2400));
    QVERIFY(tio.c_cflag & CSTOPB);
    QVERIFY(tio.c_cflag & CRTSCTS);
    QCOMPARE(tio.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(IXON | IXOFF));

    CHECKED(exchange(QStringLiteral("again")));
    QVERIFY(m_port->setPortOpen(false));
    QVERIFY(m_device->stop());
    DeviceLog log(logPath());
    QVERIFY(log.update());
    QCOMPARE(log.values(), QByteArray("again\r"));
    QCOMPARE(m_notifier->notices.size(), 2);
}

void TestReconnect::comingAndGoingLeavesOneBox()
{
    // The program's own boxes, as it shows them, with nobody at the screen
    // to dismiss any: the device goes away and comes back again and again.
    CHECKED(startDevice());
    QtSerialPort port(m_link);
    RecordedBoxes notifier;
    SteadyClock clock;
    SteadyTimer timer;
    Program program(port, notifier, clock, timer);
    notifier.boxes.setParent(&program.mainWindow());
    program.start();
    QVERIFY(port.portOpen());

    // Driven by a timer, which also runs inside any modal box's event loop;
    // at the end it takes stock of the boxes on the screen, then dismisses
    // them all so that every such loop can end.
    constexpr int kRounds = 20;
    enum class Step { Stop, AwaitLoss, AwaitReturn } step = Step::Stop;
    int rounds = 0;
    bool finished = false;
    QStringList shown;
    bool modal = true;
    QTimer driver;
    driver.setInterval(10);
    connect(&driver, &QTimer::timeout, this, [&] {
        if (finished)
            return;
        switch (step) {
        case Step::Stop:
            step = Step::AwaitLoss;
            if (m_device->stop())
                return;
            break;
        case Step::AwaitLoss:
            if (port.portOpen())
                return;
            startDevice();
            step = Step::AwaitReturn;
            if (!QTest::currentTestFailed())
                return;
            break;
        case Step::AwaitReturn:
            if (!port.portOpen())
                return;
            step = Step::Stop;
            if (++rounds < kRounds)
                return;
            break;
        }
        finished = true;
        modal = QApplication::activeModalWidget() != nullptr;
        QList<QMessageBox *> boxes;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
                boxes << box;
                shown << box->text();
            }
        }
        for (QMessageBox *box : boxes)
            box->done(QMessageBox::Ok);
    });
    driver.start();
    QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
    QCOMPARE(rounds, kRounds);

    // One box, which does not hold up the window, saying that the line is
    // back.
    const QString back =
        QStringLiteral("シリアルポート %1 が戻りました。前と同じ設定 (9600,N,8,1) で開き直しました。")
            .arg(m_link);
    QCOMPARE(shown, QStringList{back});
    QVERIFY(!modal);
    QVERIFY(port.portOpen());

    // Each loss and each return was told once, in turn.
    QCOMPARE(notifier.texts, QStringList());
    QCOMPARE(notifier.notices.size(), 2 * kRounds);
    for (int i = 0; i < kRounds; ++i) {
        QVERIFY2(notifier.notices[2 * i].startsWith(
                     QStringLiteral("シリアルポート %1 との接続が切れました: ").arg(m_link)),
                 qPrintable(notifier.notices[2 * i]));
        QCOMPARE(notifier.notices[2 * i + 1], back);
    }
}

void TestReconnect::pseudoTerminalNumberIsNotReopened()
{
    CHECKED(startDevice());
    CHECKED(startProgram(m_device->path()));
    const QString number = m_device->path();
    QVERIFY(m_device->stop());
    QTRY_COMPARE_WITH_TIMEOUT(m_notifier->notices.size(), 1, kWaitMs);
    QVERIFY2(
        lossText().endsWith(QStringLiteral(
            "\nポートを閉じました。疑似端末の番号は別のプログラムに渡ることがあるため、開き直しません。")),
        qPrintable(lossText()));
    QVERIFY(!m_program->reconnector().isWaiting());

    // A new device is likely to be given the same number.
    CHECKED(startDeviceSeenAt(number));
    QVERIFY(!m_port->portOpen());
    QCOMPARE(m_notifier->notices.size(), 1);
    QCOMPARE(m_port->deviceName(), number);
}

void TestReconnect::unopenableReturnIsReportedOnce()
{
    CHECKED(startDevice());
    CHECKED(startProgram(m_link));
    QVERIFY(m_device->stop());
    QTRY_COMPARE_WITH_TIMEOUT(m_notifier->notices.size(), 1, kWaitMs);

    // The name comes back leading to something that is not a line, put in
    // place in one step as a device does.
    put(path("not-a-line"), "text");
    QVERIFY(placeLink(m_link, QStringLiteral("not-a-line")));
    QTRY_COMPARE_WITH_TIMEOUT(m_notifier->notices.size(), 2, kWaitMs);
    const QString refused = m_notifier->notices[1];
    QVERIFY2(refused.startsWith(QStringLiteral("シリアルポート %1 が戻りましたが、開けません: ").arg(m_link)),
             qPrintable(refused));
    QVERIFY2(refused.endsWith(QStringLiteral("\n\n開けるようになるまで待ちます。")), qPrintable(refused));
    QVERIFY(!m_port->portOpen());

    // Tried again once a second, and told no more.
    QVERIFY(m_program->reconnector().watch().isPolling());
    QSignalSpy looked(&m_program->reconnector().watch(), &DeviceWatch::changed);
    put(path("not-a-line"), "changed");
    QTRY_VERIFY_WITH_TIMEOUT(looked.count() >= 3, kWaitMs);
    QCOMPARE(m_notifier->notices, (QStringList{lossText(), refused}));
    QVERIFY(m_program->reconnector().isWaiting());

    CHECKED(startDevice());
    QTRY_COMPARE_WITH_TIMEOUT(m_notifier->notices.size(), 3, kWaitMs);
    QVERIFY(
        m_notifier->notices[2].startsWith(QStringLiteral("シリアルポート %1 が戻りました。").arg(m_link)));
    QVERIFY(!m_program->reconnector().watch().isPolling());
    CHECKED(exchange(QStringLiteral("back")));
    QCOMPARE(m_notifier->texts, QStringList());
}

void TestReconnect::closedPortIsNotReopened()
{
    CHECKED(startDevice());
    CHECKED(startProgram(m_link));
    MainWindow &mainWindow = m_program->mainWindow();
    LineMenu &menu = mainWindow.lineMenu();
    auto state = [&] { return control<QLabel>(mainWindow, "lineState")->text(); };
    // A speed of the menu, which every opening after takes.
    menu.speedItems().at(4)->trigger();
    QCOMPARE(lineSpeedAt(m_device->path())->output, 230400u);

    // Closed while open: nothing is waited for, whatever the device does.
    menu.closePortItem()->trigger();
    QVERIFY(!m_port->portOpen());
    QVERIFY2(!anyExists(lockFilePaths(m_link)), qPrintable(lockFilePaths(m_link).join(' ')));
    QVERIFY(m_device->stop());
    CHECKED(startDeviceSeenAt(m_link));
    QVERIFY(!m_port->portOpen());
    QCOMPARE(state(), QStringLiteral("閉じています"));
    menu.openPortItem()->trigger();
    QVERIFY(m_port->portOpen());
    CHECKED(exchange(QStringLiteral("one")));

    // Lost, then closed while the device is waited for: the wait ends.
    QVERIFY(m_device->stop());
    QTRY_COMPARE_WITH_TIMEOUT(m_notifier->notices.size(), 1, kWaitMs);
    QVERIFY(m_program->reconnector().isWaiting());
    menu.refresh();
    QVERIFY(menu.closePortItem()->isEnabled());
    QVERIFY(menu.openPortItem()->isEnabled());
    menu.closePortItem()->trigger();
    QVERIFY(!m_program->reconnector().isWaiting());
    QCOMPARE(state(), QStringLiteral("閉じています"));
    menu.refresh();
    QVERIFY(!menu.closePortItem()->isEnabled());
    CHECKED(startDeviceSeenAt(m_link));
    QVERIFY(!m_port->portOpen());
    QCOMPARE(m_notifier->notices.size(), 1);

    // Opened by the operator with the options as they stand; a loss after
    // is waited for again.
    menu.openPortItem()->trigger();
    QVERIFY(m_port->portOpen());
    QCOMPARE(state(), QStringLiteral("開いています"));
    QCOMPARE(lineSpeedAt(m_device->path())->output, 230400u);
    CHECKED(exchange(QStringLiteral("two")));
    QVERIFY(m_device->stop());
    QTRY_COMPARE_WITH_TIMEOUT(m_notifier->notices.size(), 2, kWaitMs);
    QVERIFY(m_program->reconnector().isWaiting());
    CHECKED(startDevice());
    QTRY_VERIFY_WITH_TIMEOUT(m_port->portOpen(), kWaitMs);
    QCOMPARE(lineSpeedAt(m_device->path())->output, 230400u);
    QCOMPARE(m_notifier->texts, QStringList());
}

void TestReconnect::uploadStoppedByTheLossStaysStopped()
{
    QByteArray file;
    for (int i = 0; i < 400; ++i)
        file.append(char('a' + i % 26));
    put(path("upload.txt"), file);
    CHECKED(startDevice());
    const QString firstLog = logPath();
    QtSerialPort port(m_link);
    RecordingNotifier notifier;
    SteadyClock clock;
    SteadyTimer timer;
    Program program(port, notifier, clock, timer);
    program.start();
    QVERIFY(port.portOpen());

    program.mainWindow().findChild<QAction *>(QStringLiteral("pc21out"))->trigger();
    FileDialog &fileDialog = program.fileDialog();
    fileDialog.setFolder(m_dir->path());
    auto *file1 = control<QListWidget>(fileDialog, fileForm::kFileList);
    const QList<QListWidgetItem *> found = file1->findItems(QStringLiteral("upload.txt"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    file1->setCurrentItem(found.first());
    control<QLineEdit>(fileDialog, fileForm::kDelayField)->setText(QStringLiteral("1"));

    // A byte every 10 ms; some way in, the device is replaced by a new one
    // under the same name, which the program opens once it is back.
    click(&fileDialog, fileForm::kUploadTextButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        control<QLineEdit>(fileDialog, fileForm::kCountField)->text().trimmed().toLongLong() >= 20, kWaitMs);
    QVERIFY(m_device->stop());
    startDevice();
    QTRY_VERIFY_WITH_TIMEOUT(!fileDialog.upload().isRunning(), kWaitMs);
    const qint64 sent = control<QLineEdit>(fileDialog, fileForm::kCountField)->text().trimmed().toLongLong();
    QVERIFY2(sent > 0 && sent < file.size(), qPrintable(QString::number(sent)));

    // One message tells of the loss and of what was sent.
    QCOMPARE(notifier.texts.size(), 1);
    QVERIFY2(notifier.texts[0].contains(QStringLiteral("転送を中止しました: %1 バイト送信済み").arg(sent)),
             qPrintable(notifier.texts[0]));
    QTRY_COMPARE_WITH_TIMEOUT(notifier.notices.size(), 1, kWaitMs);
    QVERIFY(port.portOpen());
    QCOMPARE(control<QLineEdit>(fileDialog, fileForm::kCountField)->text().trimmed().toLongLong(), sent);
    QVERIFY(port.setPortOpen(false));
    QVERIFY(m_device->stop());
    // Nothing of the file reached the new device; the old one has the start.
    DeviceLog second(logPath());
    QVERIFY(second.update());
    QCOMPARE(second.summary(), summaryOf(QByteArray()));
    DeviceLog firstDevice(firstLog);
    QVERIFY(firstDevice.update());
    const QByteArray first = firstDevice.values();
    QVERIFY(!first.isEmpty() && first.size() <= sent);
    QCOMPARE(first, file.left(first.size()));
}

void TestReconnect::exitDuringTheWait()
{
    CHECKED(startDevice());
    CHECKED(startProgram(m_link));
    QVERIFY(m_device->stop());
    QTRY_COMPARE_WITH_TIMEOUT(m_notifier->notices.size(), 1, kWaitMs);

    click(&m_program->mainWindow(), mainForm::kExitButton);
    QVERIFY(m_program->mainWindow().isEnding());
    CHECKED(startDeviceSeenAt(m_link));
    QVERIFY(!m_port->portOpen());
    QCOMPARE(m_notifier->notices.size(), 1);
    QVERIFY(!m_program->reconnector().isWaiting());
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
