// The line in view and in hand, as the program runs it on real lines: the
// status bar says which device is open, how it stands and what it runs as;
// the menu "回線" moves the exchange to another port, freeing the first, and
// keeps the first where the other cannot be opened.

#include "app/program.h"
#include "main_window/line_menu.h"
#include "main_window/line_status_bar.h"
#include "main_window/main_window.h"
#include "platform/clock.h"
#include "platform/qt_serial_port.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/lock_files.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_notifier.h"
#include "tests/support/shown_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

struct OnTwoLines {
    OnTwoLines() : port(first.devicePath()) { program.start(); }

    MainWindow &window() { return program.mainWindow(); }
    QString field(const char *name) { return control<QLabel>(window(), name)->text(); }
    QString stateReason() { return control<QLabel>(window(), "lineState")->toolTip(); }
    void click(const char *name) { QTest::mouseClick(control<QPushButton>(window(), name), Qt::LeftButton); }
    bool areaShows(const QString &text)
    {
        return QTest::qWaitFor([&] { return window().textAreaText() == text; }, 5000);
    }
    // Chooses a port through the box "その他のポート…", typed as the operator would.
    void chooseOther(const QString &path)
    {
        window().lineMenu().otherPortItem()->trigger();
        auto *box = shownDialog<QInputDialog>();
        QVERIFY(box);
        QCOMPARE(box->objectName(), QStringLiteral("otherPortBox"));
        box->setTextValue(path);
        box->accept();
        QTRY_VERIFY(!box->isVisible());
    }

    PtyPair first;
    PtyPair second;
    QtSerialPort port;
    RecordingNotifier notifier;
    SteadyClock clock;
    SteadyTimer timer;
    Program program{port, notifier, clock, timer};
};

} // namespace

class TestLineInHand : public QObject
{
    Q_OBJECT

private slots:
    void switchingMovesTheExchangeAndFreesTheFirst();
    void statusReadsBackWhatTheLineTook();
    void aPortThatCannotOpenKeepsTheWorkingOne();
    void anUploadGreysTheMenu();
};

void TestLineInHand::switchingMovesTheExchangeAndFreesTheFirst()
{
    OnTwoLines f;
    QVERIFY(f.port.portOpen());
    QCOMPARE(f.field("lineDevice"), f.first.devicePath());
    QCOMPARE(f.field("lineState"), QStringLiteral("開いています"));
    QVERIFY(anyExists(lockFilePaths(f.first.devicePath())));
    // The open port is in the menu, checked, though the system lists no
    // pseudo-terminal.
    f.window().lineMenu().refresh();
    const QList<QAction *> items = f.window().lineMenu().portItems();
    QVERIFY(std::any_of(items.cbegin(), items.cend(), [&](QAction *item) {
        return item->data().toString() == f.first.devicePath() && item->isChecked();
    }));

    QVERIFY(f.first.write("one"));
    QVERIFY(f.areaShows(QStringLiteral("one")));

    f.chooseOther(f.second.devicePath());
    QVERIFY(f.port.portOpen());
    QCOMPARE(f.port.deviceName(), f.second.devicePath());
    QVERIFY(!anyExists(lockFilePaths(f.first.devicePath())));
    QVERIFY(anyExists(lockFilePaths(f.second.devicePath())));
    QCOMPARE(f.field("lineDevice"), f.second.devicePath());
    QCOMPARE(f.field("lineState"), QStringLiteral("開いています"));
    QCOMPARE(f.notifier.texts, QStringList());

    // What the first device sends now goes nowhere; the second is heard.
    QVERIFY(f.first.write("lost"));
    QVERIFY(f.second.write(" two"));
    QVERIFY(f.areaShows(QStringLiteral("one two")));
    f.click(mainForm::kSendCrButton);
    QCOMPARE(f.second.read(1, 5s), QByteArray("\r"));
    QCOMPARE(f.first.readAvailable(), QByteArray());
    QTRY_COMPARE(f.field("lineReceived"), QStringLiteral("受信 7 B"));
    QTRY_COMPARE(f.field("lineSent"), QStringLiteral("送信 1 B"));

    // Back to the first: it opens again.
    f.chooseOther(f.first.devicePath());
    QVERIFY(f.port.portOpen());
    QVERIFY(!anyExists(lockFilePaths(f.second.devicePath())));
    QVERIFY(f.first.write("!"));
    // (A pseudo-terminal keeps what its far end wrote while nobody had it
    // open, and hands it over now.)
    QTRY_VERIFY(f.window().textAreaText().endsWith(u'!'));
}

void TestLineInHand::statusReadsBackWhatTheLineTook()
{
    OnTwoLines f;
    QCOMPARE(f.field("lineSettings"), QStringLiteral("9600 8N1 フロー無し"));
    QCOMPARE(f.field("modemLines"), QStringLiteral("—"));

    // A pseudo-terminal takes the speed, the stop bits and the flow control,
    // and keeps 8 bits without parity: the bar says what it runs as.
    for (const char *option : {mainForm::kBaud2400, mainForm::kDataBits7, mainForm::kParityEven,
                               mainForm::kStopBits2, mainForm::kFlowXonRts})
        control<QRadioButton>(f.window(), option)->click();
    f.click(mainForm::kSettingButton);
    QCOMPARE(f.field("lineSettings"), QStringLiteral("2400 8N2 XON/XOFF+RTS/CTS"));
    QCOMPARE(f.notifier.texts.size(), 1);

    // A port chosen opens with the options as they stand.
    f.chooseOther(f.second.devicePath());
    QCOMPARE(f.field("lineSettings"), QStringLiteral("2400 8N2 XON/XOFF+RTS/CTS"));
    termios far{};
    QVERIFY(f.second.farAttributes(&far));
    QCOMPARE(cfgetospeed(&far), speed_t(B2400));
    QVERIFY(far.c_cflag & CSTOPB);
    // RTS belongs to the flow control now.
    f.window().lineMenu().refresh();
    QVERIFY(!f.window().lineMenu().rtsItem()->isEnabled());
}

void TestLineInHand::aPortThatCannotOpenKeepsTheWorkingOne()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("plain")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("nothing")), dangling));

    // path, or "locked": the second line, whose lock file a running
    // program holds; and what the message says of it.
    const std::pair<QString, QString> rows[] = {
        {dir.path(), QStringLiteral("フォルダ")},
        {file.fileName(), QStringLiteral("通常のファイル")},
        {QStringLiteral("/dev/null"), QStringLiteral("端末以外の文字デバイス")},
        {dangling, dir.filePath(QStringLiteral("nothing"))},
        {dir.filePath(QStringLiteral("mistyped")), QStringLiteral("No such file or directory")},
        {QStringLiteral("locked"), QStringLiteral("がこのポートを使っています")},
    };
    for (const auto &[row, told] : rows) {
        OnTwoLines f;
        const QString path = row == u"locked" ? f.second.devicePath() : row;
        QFile lock(lockFilePaths(f.second.devicePath()).first());
        if (row == u"locked") {
            // The test's parent runs as long as the test does.
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(QByteArray::number(qint64(::getppid())).rightJustified(10) + '\n');
            lock.close();
        }
        f.chooseOther(path);
        lock.remove();
        QVERIFY2(f.port.portOpen(), qPrintable(path));
        QCOMPARE(f.port.deviceName(), f.first.devicePath());
        QVERIFY(anyExists(lockFilePaths(f.first.devicePath())));
        QCOMPARE(f.notifier.texts.size(), 1);
        const QString text = f.notifier.texts.first();
        QVERIFY2(text.contains(path) && text.contains(told), qPrintable(text));
        QVERIFY2(
            text.endsWith(QStringLiteral("シリアルポート %1 は開いたままです。").arg(f.first.devicePath())),
            qPrintable(text));
        QCOMPARE(f.field("lineDevice"), f.first.devicePath());
        QCOMPARE(f.field("lineState"), QStringLiteral("開いています"));
        // The exchange goes on on the first line.
        f.click(mainForm::kSendCrButton);
        QCOMPARE(f.first.read(1, 5s), QByteArray("\r"));
        QVERIFY(f.first.write("still"));
        QVERIFY(f.areaShows(QStringLiteral("still")));
        QCOMPARE(f.notifier.texts.size(), 1);
    }

    // With no port open there is none to keep: the path chosen stands, and
    // the program is on no port.
    OnTwoLines f;
    f.window().lineMenu().closePortItem()->trigger();
    f.chooseOther(file.fileName());
    QVERIFY(!f.port.portOpen());
    QCOMPARE(f.field("lineDevice"), file.fileName());
    QCOMPARE(f.field("lineState"), QStringLiteral("開けません"));
    QCOMPARE(f.stateReason(), f.notifier.texts.value(0));
}

void TestLineInHand::anUploadGreysTheMenu()
{
    OnTwoLines f;
    f.window().setFileCommandEnabled(false);
    QVERIFY(!f.window().lineMenu().menuAction()->isEnabled());
    QCOMPARE(f.window().lineMenu().menuAction()->toolTip(), QStringLiteral("ファイルの転送中は使えません。"));
    // A request that reaches the window anyway changes nothing.
    f.window().choosePort(f.second.devicePath());
    QCOMPARE(f.port.deviceName(), f.first.devicePath());
    QVERIFY(f.port.portOpen());
    f.window().setFileCommandEnabled(true);
    QVERIFY(f.window().lineMenu().menuAction()->isEnabled());
}

QTEST_MAIN(TestLineInHand)
#include "tst_line_in_hand.moc"
