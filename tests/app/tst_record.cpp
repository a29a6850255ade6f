// The record of the line as the program runs it on a real line: the far end
// of a pseudo-terminal sends, the file holds exactly what it sent.

#include "app/program.h"
#include "app/record_command.h"
#include "main_window/line_menu.h"
#include "main_window/line_status_bar.h"
#include "main_window/main_window.h"
#include "platform/clock.h"
#include "platform/qt_serial_port.h"
#include "tests/support/designer_names.h"
#include "tests/support/files.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_notifier.h"
#include "tests/support/sample_bytes.h"
#include "tests/support/shown_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// The program on one line, its port open.
struct OnALine {
    OnALine() : port(pty.devicePath()) { program.start(); }

    MainWindow &window() { return program.mainWindow(); }
    RecordCommand &record() { return program.recordCommand(); }
    QString recordField() { return window().findChild<QLabel *>(QStringLiteral("lineRecord"))->text(); }
    bool recordFieldShown()
    {
        return !window().findChild<QLabel *>(QStringLiteral("lineRecord"))->isHidden();
    }
    // Sends from the far end and waits until the port has taken it all, in
    // pieces the line can hold while the window waits.
    bool send(const QByteArray &bytes)
    {
        constexpr qsizetype kPiece = 4096;
        for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
            const QByteArray piece = bytes.sliced(at, std::min(kPiece, bytes.size() - at));
            const qint64 before = port.receivedBytes();
            if (!pty.write(piece))
                return false;
            const bool taken =
                QTest::qWaitFor([&] { return port.receivedBytes() >= before + piece.size(); }, 10000);
            if (!taken || port.receivedBytes() != before + piece.size())
                return false;
        }
        return true;
    }
    // "記録開始…", the file dialog answered with `path` and the box about an
    // existing file with the button captioned `answer`.
    void askRecord(const QString &path, const QString &answer)
    {
        window().lineMenu().recordStartItem()->trigger();
        auto *dialog = shownDialog<QFileDialog>();
        QVERIFY(dialog);
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
        QTRY_VERIFY(!dialog->isVisible());
        if (answer.isEmpty()) {
            // No question is expected: one that comes is noted and cancelled.
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible()) {
                    asked = true;
                    box->reject();
                }
            }
            return;
        }
        auto *box = shownDialog<QMessageBox>();
        QVERIFY(box);
        QStringList captions;
        for (QAbstractButton *button : box->buttons())
            captions << button->text();
        QCOMPARE(captions.size(), 3);
        for (const char16_t *caption : {u"追記", u"上書き", u"キャンセル"})
            QVERIFY2(captions.contains(QString::fromUtf16(caption)), qPrintable(captions.join(u' ')));
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == answer)
                button->click();
        }
        QTRY_VERIFY(!box->isVisible());
    }

    PtyPair pty;
    QtSerialPort port;
    RecordingNotifier notifier;
    // A question came where none was expected.
    bool asked = false;
    SteadyClock clock;
    SteadyTimer timer;
    Program program{port, notifier, clock, timer};
};

// A small file system of its own, so that a record meets a full disk.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder) : m_folder(folder)
    {
        m_mounted = ::mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount(m_folder.toLocal8Bit().constData());
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace

class TestRecord : public QObject
{
    Q_OBJECT

private slots:
    void recordHoldsExactlyTheLinesBytes_data();
    void recordHoldsExactlyTheLinesBytes();
    void existingFileIsAppendedToOrReplaced_data();
    void existingFileIsAppendedToOrReplaced();
    void fullDiskStopsTheRecordWithOneMessage();
    void lossFlushesAndTheRecordGoesOn();
    void fileThatCannotBeOpenedIsTold();
    void fileThatCannotBeRecordedIntoIsRefusedBeforeAnyQuestion_data();
    void fileThatCannotBeRecordedIntoIsRefusedBeforeAnyQuestion();
    void fileHeldByAnotherRecordIsRefused();
    void fileThatLosesItsNameIsToldOnce_data();
    void fileThatLosesItsNameIsToldOnce();
    void exitFlushes(); // last: it ends the application's event loops
};

void TestRecord::recordHoldsExactlyTheLinesBytes_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("text mode") << false;
    QTest::newRow("binary mode") << true;
}

void TestRecord::recordHoldsExactlyTheLinesBytes()
{
    QFETCH(bool, binary);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.bin"));
    OnALine f;
    QVERIFY(f.port.portOpen());
    f.window().findChild<QCheckBox *>(mainForm::kBinaryModeBox)->setChecked(binary);
    QVERIFY(!f.window().lineMenu().recordStopItem()->isEnabled());
    f.askRecord(path, QString());
    QVERIFY(f.record().record());
    QVERIFY(!f.window().lineMenu().recordStartItem()->isEnabled());
    QCOMPARE(f.window().lineMenu().recordStartItem()->toolTip(),
             QStringLiteral("記録中です。先に「記録停止」で止めてください。"));
    QVERIFY(f.window().lineMenu().recordStopItem()->isEnabled());
    QVERIFY(f.recordFieldShown());
    QCOMPARE(f.recordField(), QStringLiteral("記録: line.bin  0 B"));

    // Every byte value, split characters of code page 932, more than the
    // capture buffer holds, in pieces the line cuts where it likes.
    const QByteArray sent = randomBytes(200000, binary ? 7 : 8);
    QVERIFY(f.send(sent.first(70000)));
    QVERIFY(f.send(sent.sliced(70000)));
    // The bytes reach the file while the record runs, and the status bar
    // catches up with them.
    QTRY_COMPARE(contents(path), sent);
    QTRY_COMPARE(f.recordField(), QStringLiteral("記録: line.bin  200,000 B"));

    f.window().lineMenu().recordStopItem()->trigger();
    QVERIFY(!f.record().record());
    QVERIFY(!f.recordFieldShown());
    QVERIFY(f.window().lineMenu().recordStartItem()->isEnabled());
    QCOMPARE(f.window().lineMenu().recordStopItem()->toolTip(), QStringLiteral("記録していません。"));
    // The status bar says where the record was kept, and how much it holds.
    QCOMPARE(f.window().lineStatus().note(), QStringLiteral("記録を止めました (200,000 B):\n%1").arg(path));
    // Nothing goes into it after the stop.
    QVERIFY(f.send("after"));
    QCOMPARE(contents(path), sent);
    QCOMPARE(f.notifier.texts, QStringList());
}

void TestRecord::existingFileIsAppendedToOrReplaced_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("recording");
    QTest::newRow("追記") << QStringLiteral("追記") << QByteArray("earlier\0 bytes|new", 18) << true;
    QTest::newRow("上書き") << QStringLiteral("上書き") << QByteArray("new") << true;
    QTest::newRow("キャンセル") << QStringLiteral("キャンセル") << QByteArray("earlier\0 bytes|", 15)
                                << false;
}

void TestRecord::existingFileIsAppendedToOrReplaced()
{
    QFETCH(QString, answer);
    QFETCH(QByteArray, expected);
    QFETCH(bool, recording);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.bin"));
    put(path, QByteArray("earlier\0 bytes|", 15));
    OnALine f;
    f.askRecord(path, answer);
    QCOMPARE(f.record().record() != nullptr, recording);
    QVERIFY(f.send("new"));
    f.record().stop();
    QCOMPARE(contents(path), expected);
    QCOMPARE(f.notifier.texts, QStringList());
}

void TestRecord::fullDiskStopsTheRecordWithOneMessage()
{
    QTemporaryDir dir;
    SmallDisk disk(dir.path());
    if (!disk.mounted())
        QSKIP("mounting a tmpfs needs root");
    const QString path = dir.filePath(QStringLiteral("full.bin"));
    OnALine f;
    QVERIFY(f.record().start(path, LineRecord::Opening::Replace));
    const QByteArray sent = randomBytes(200000, 3);
    QVERIFY(f.send(sent));
    QTRY_COMPARE(f.notifier.texts.size(), 1);
    const QByteArray held = contents(path);
    QVERIFY(!held.isEmpty());
    QVERIFY(held.size() < sent.size());
    QCOMPARE(held, sent.first(held.size()));
    const QString text = f.notifier.texts.first();
    QVERIFY2(text.contains(path), qPrintable(text));
    QVERIFY2(text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(text));
    QVERIFY2(text.contains(byteCountText(held.size()) + QStringLiteral(" バイト記録済み")), qPrintable(text));
    QVERIFY(!f.record().record());
    QCOMPARE(f.recordField(), QStringLiteral("記録中止: full.bin"));
    QVERIFY(f.window().lineMenu().recordStartItem()->isEnabled());
    // The program and the line go on, and nothing more is told.
    QVERIFY(f.port.portOpen());
    f.window().setTextAreaText(QString());
    QVERIFY(f.send("still here"));
    QTRY_COMPARE(f.window().textAreaText(), QStringLiteral("still here"));
    QCOMPARE(f.notifier.texts.size(), 1);
}

void TestRecord::lossFlushesAndTheRecordGoesOn()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lost.bin"));
    OnALine f;
    QVERIFY(f.record().start(path, LineRecord::Opening::Replace));
    const QByteArray sent = randomBytes(5000, 5);
    QVERIFY(f.send(sent));
    // Looked at as the loss is heard, before the record's own hand-over.
    QByteArray atLoss;
    const QMetaObject::Connection look =
        connect(&f.port, &SerialPort::portLost, this, [&] { atLoss = contents(path); });
    QSignalSpy lost(&f.port, &SerialPort::portLost);
    f.pty.closeFar();
    QVERIFY(lost.wait(5000));
    disconnect(look);
    QCOMPARE(atLoss, sent);
    // The record waits for the line's return, and takes what the line
    // brings when it is open again (here on a line of the same port object).
    QVERIFY(f.record().record());
    QVERIFY(f.record().record()->isRunning());
    QVERIFY(f.window().lineMenu().recordStopItem()->isEnabled());
    PtyPair again;
    f.window().choosePort(again.devicePath());
    QVERIFY(f.port.portOpen());
    QVERIFY(again.write("back"));
    QTRY_COMPARE(contents(path), sent + "back");
}

void TestRecord::fileThatCannotBeOpenedIsTold()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/line.bin"));
    OnALine f;
    f.askRecord(path, QString());
    QVERIFY(!f.record().record());
    QCOMPARE(f.notifier.texts.size(), 1);
    QVERIFY2(f.notifier.texts.first().startsWith(QStringLiteral("記録を始められません: ファイル ") + path),
             qPrintable(f.notifier.texts.first()));
    QVERIFY(f.window().lineMenu().recordStartItem()->isEnabled());
    QVERIFY(!f.recordFieldShown());
}

void TestRecord::fileThatCannotBeRecordedIntoIsRefusedBeforeAnyQuestion_data()
{
    QTest::addColumn<QString>("name"); // in the test's folder, or absolute
    QTest::addColumn<QString>("what"); // what the refusal says stands there
    QTest::newRow("/dev/full") << "/dev/full"
                               << "デバイス";
    QTest::newRow("FIFO") << "fifo"
                          << "FIFO (名前付きパイプ)";
}

void TestRecord::fileThatCannotBeRecordedIntoIsRefusedBeforeAnyQuestion()
{
    QFETCH(QString, name);
    QFETCH(QString, what);
    QTemporaryDir dir;
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    const QString path = name.startsWith(u'/') ? name : dir.filePath(name);
    OnALine f;
    f.askRecord(path, QString());
    QVERIFY(!f.asked);
    QVERIFY(!f.record().record());
    QCOMPARE(
        f.notifier.texts,
        QStringList(
            QStringLiteral("記録を始められません: ファイル %1 は通常のファイルではないため書き込みません: %2")
                .arg(path, what)));
}

void TestRecord::fileHeldByAnotherRecordIsRefused()
{
    // Two programs, each on its own line, both asked to record into one
    // file: the second is refused, and the file holds the first line's bytes
    // only.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.bin"));
    OnALine first;
    OnALine second;
    first.askRecord(path, QString());
    QVERIFY(first.record().record());
    second.askRecord(path, QString());
    QVERIFY(!second.asked);
    QVERIFY(!second.record().record());
    QCOMPARE(
        second.notifier.texts,
        QStringList(
            QStringLiteral("記録を始められません: ファイル %1 には別の記録が書き込んでいます").arg(path)));
    QVERIFY(!second.recordFieldShown());
    const QByteArray sent = randomBytes(5000, 11);
    QVERIFY(first.send(sent));
    QVERIFY(second.send(randomBytes(5000, 12)));
    first.record().stop();
    QCOMPARE(contents(path), sent);
    QCOMPARE(first.notifier.texts, QStringList());
}

void TestRecord::fileThatLosesItsNameIsToldOnce_data()
{
    QTest::addColumn<bool>("folderToo");
    QTest::newRow("the file removed") << false;
    QTest::newRow("its folder removed") << true;
}

void TestRecord::fileThatLosesItsNameIsToldOnce()
{
    // The file is made again with every byte and the record goes on; without
    // its folder it cannot be, and the record stops. Either way the operator
    // hears of it once and the status bar says where the record stands.
    QFETCH(bool, folderToo);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("in")));
    const QString path = dir.filePath(QStringLiteral("in/line.bin"));
    OnALine f;
    QVERIFY(f.record().start(path, LineRecord::Opening::Replace));
    const QByteArray sent = randomBytes(10000, 13);
    QVERIFY(f.send(sent.first(5000)));
    QVERIFY(QFile::remove(path));
    if (folderToo)
        QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("in")));
    QVERIFY(f.send(sent.sliced(5000)));
    if (!folderToo) {
        QTRY_COMPARE(f.notifier.notices.size(), 1);
        QVERIFY2(f.notifier.notices.first().contains(path), qPrintable(f.notifier.notices.first()));
        QTRY_COMPARE(contents(path), sent);
        QTRY_COMPARE(f.recordField(), QStringLiteral("記録: line.bin  10,000 B"));
        QVERIFY(f.record().record());
        QVERIFY(f.send("more"));
        f.record().stop();
        QCOMPARE(contents(path), sent + "more");
        QCOMPARE(f.notifier.notices.size(), 1);
        QCOMPARE(f.notifier.texts, QStringList());
        return;
    }
    QTRY_COMPARE(f.notifier.texts.size(), 1);
    const QString text = f.notifier.texts.first();
    QVERIFY2(text.startsWith(QStringLiteral("記録を中止しました: ファイル %1 が記録中に削除され").arg(path)),
             qPrintable(text));
    QVERIFY2(text.contains(QString::fromLocal8Bit(std::strerror(ENOENT))), qPrintable(text));
    QVERIFY(!f.record().record());
    QCOMPARE(f.recordField(), QStringLiteral("記録中止: line.bin"));
    QVERIFY(f.window().lineMenu().recordStartItem()->isEnabled());
    QVERIFY(f.send("still here"));
    QCOMPARE(f.notifier.texts.size(), 1);
    QCOMPARE(f.notifier.notices, QStringList());
}

void TestRecord::exitFlushes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("end.bin"));
    OnALine f;
    QVERIFY(f.record().start(path, LineRecord::Opening::Replace));
    const QByteArray sent = randomBytes(3000, 9);
    QVERIFY(f.send(sent));
    QTest::mouseClick(f.window().findChild<QPushButton *>(mainForm::kExitButton),
                      Qt::LeftButton); // 終了
    QCOMPARE(contents(path), sent);
    QVERIFY(!f.record().record());
}

QTEST_MAIN(TestRecord)
#include "tst_record.moc"
