// The file dialog's uploads as the operator runs them: through the dialog,
// offscreen, on a real port whose far end is a pseudo-terminal the test holds.

#include "file_dialog/file_dialog.h"

#include "file_dialog/dialog_host.h"
#include "file_dialog/upload.h"
#include "platform/clock.h"
#include "platform/qt_serial_port.h"
#include "tests/support/controls.h"
#include "tests/support/event_turn.h"
#include "tests/support/far_reader.h"
#include "tests/support/files.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_notifier.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A host with an empty text area and nothing captured; these tests only upload.
class QuietHost final : public DialogHost
{
public:
    QString text() override { return {}; }
    void setText(QString) override { }
    QByteArray captured() const override { return {}; }
    bool isEnding() const override { return false; }
};

} // namespace

class TestFileDialogPty : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stopDuringTheLongPause_data();
    void stopDuringTheLongPause();
    void lineHeldByXoffStopsAtOnceAndTheDialogCloses_data();
    void lineHeldByXoffStopsAtOnceAndTheDialogCloses();
    void hugeSparseFileIsReadAsItGoes_data();
    void hugeSparseFileIsReadAsItGoes();
    void lostLineGivesOneMessage();

private:
    QPushButton *command(int n) const
    {
        return control<QPushButton>(*m_fileDialog, QStringLiteral("Command%1").arg(n).toLatin1().constData());
    }
    QLineEdit *edit(const char *name) const { return control<QLineEdit>(*m_fileDialog, name); }
    void selectFile(const QString &name);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<QtSerialPort> m_port;
    std::unique_ptr<RecordingNotifier> m_notifier;
    std::unique_ptr<QuietHost> m_host;
    SteadyClock m_clock;
    SteadyTimer m_timer;
    std::unique_ptr<FileDialog> m_fileDialog;
};

void TestFileDialogPty::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isValid());
    m_port = std::make_unique<QtSerialPort>(m_pty->devicePath());
    m_notifier = std::make_unique<RecordingNotifier>();
    m_host = std::make_unique<QuietHost>();
    const Result opened = m_port->setPortOpen(true);
    QVERIFY2(opened, qPrintable(opened.detail()));
    m_fileDialog = std::make_unique<FileDialog>(*m_port, *m_notifier, *m_host, m_clock, m_timer);
    m_fileDialog->openDialog();
    m_fileDialog->setFolder(m_dir->path());
}

void TestFileDialogPty::cleanup()
{
    m_fileDialog.reset();
    m_host.reset();
    m_port.reset();
    m_pty.reset();
    m_dir.reset();
}

void TestFileDialogPty::selectFile(const QString &name)
{
    m_fileDialog->setFolder(m_dir->path());
    auto *file1 = control<QListWidget>(*m_fileDialog, "File1");
    const QList<QListWidgetItem *> found = file1->findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    file1->setCurrentItem(found.first());
}

void TestFileDialogPty::stopDuringTheLongPause_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QByteArray>("firstUnit");
    QTest::addColumn<QString>("message");

    QTest::newRow("text file, closed") << 3 << QByteArray("ABCDEF") << false << QByteArray("A")
                                       << QStringLiteral("転送を中止しました: 1 バイト送信済み。");
    QTest::newRow("text file, Escape") << 3 << QByteArray("ABCDEF") << true << QByteArray("A")
                                       << QStringLiteral("転送を中止しました: 1 バイト送信済み。");
    QTest::newRow("data file, closed") << 6 << QByteArray("a1,b2,c3\r\n") << false << QByteArray("a1\r")
                                       << QStringLiteral("転送を中止しました: 1 項目送信済み。");
}

void TestFileDialogPty::stopDuringTheLongPause()
{
    QFETCH(int, button);
    QFETCH(QByteArray, file);
    QFETCH(bool, escape);
    QFETCH(QByteArray, firstUnit);
    QFETCH(QString, message);

    put(m_dir->filePath("up.dat"), file);
    selectFile("up.dat");
    // A second a unit: the click returns with the first unit on the line.
    edit("Text2")->setText("100");
    command(button)->click();
    QVERIFY(m_fileDialog->upload().isRunning());
    QVERIFY(!command(button)->isEnabled());
    QCOMPARE(m_pty->read(firstUnit.size(), 2s), firstUnit);
    QCOMPARE(edit("Text3")->text(), QStringLiteral(" 1"));
    // Escape where the operator's focus would be: in the delay field.
    if (escape)
        QTest::keyClick(edit("Text2"), Qt::Key_Escape);
    else
        m_fileDialog->close();

    QVERIFY(!m_fileDialog->upload().isRunning());
    QCOMPARE(m_notifier->texts, QStringList{message});
    QCOMPARE(m_fileDialog->isVisible(), escape);
    QVERIFY(command(button)->isEnabled());
    // Nothing after the first unit comes.
    QCOMPARE(m_pty->read(1, 300ms), QByteArray());
}

void TestFileDialogPty::lineHeldByXoffStopsAtOnceAndTheDialogCloses_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("escape");

    QTest::newRow("text file, no pause, Escape") << 3 << true;
    QTest::newRow("text file, no pause, closed") << 3 << false;
    QTest::newRow("binary file, Escape") << 5 << true;
    QTest::newRow("binary file, closed") << 5 << false;
    QTest::newRow("data file, no pause, Escape") << 6 << true;
}

void TestFileDialogPty::lineHeldByXoffStopsAtOnceAndTheDialogCloses()
{
    QFETCH(int, button);
    QFETCH(bool, escape);

    // A megabyte: far more than goes out before the XOFF.
    const bool items = button == 6;
    QByteArray file = items ? QByteArray("item,").repeated(200000) : QByteArray(1 << 20, Qt::Uninitialized);
    if (!items) {
        for (qsizetype i = 0; i < file.size(); ++i)
            file[i] = char(i * 7 + i / 251);
    }
    put(m_dir->filePath("up.dat"), file);
    selectFile("up.dat");
    edit("Text2")->setText("0");
    QVERIFY(m_port->setHandshaking(FlowControl::XonXoff));

    // The far end takes what comes; once some of the file is there it sends
    // XOFF and never XON. When the line has brought nothing for three looks
    // in a row, it is held.
    command(button)->click();
    QByteArray received;
    bool xoff = false;
    int quiet = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QByteArray got = m_pty->readAvailable();
            received += got;
            if (!xoff) {
                if (received.size() >= 2000)
                    xoff = m_pty->write("\x13");
                return false;
            }
            quiet = got.isEmpty() ? quiet + 1 : 0;
            return quiet >= 3;
        }(),
        20000);
    QVERIFY(m_fileDialog->upload().isRunning());
    QVERIFY(m_port->outputWaiting() > 0);
    // The window answers meanwhile; the operator stops the upload.
    if (escape)
        QTest::keyClick(edit("Text2"), Qt::Key_Escape);
    else
        m_fileDialog->close();

    QVERIFY(!m_fileDialog->upload().isRunning());
    QCOMPARE(m_notifier->texts.size(), 1);
    const QString text = m_notifier->texts.first();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^転送を中止しました: (\\d+) %1送信済み。$")
                               .arg(items ? QStringLiteral("項目") : QStringLiteral("バイト")))
            .match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    const qint64 sent = match.captured(1).toLongLong();
    // The count is what left: the far end has exactly that (an item cut
    // short by the stop is not counted), and nothing follows once the device
    // sends XON.
    received += m_pty->read(file.size(), 200ms);
    QVERIFY(m_pty->write("\x11"));
    QCOMPARE(m_pty->read(1, 200ms), QByteArray());
    QVERIFY(sent > 0);
    if (items) {
        QCOMPARE(received.count('\r'), sent);
        QVERIFY(received.startsWith(QByteArray("item\r").repeated(sent)));
    } else {
        QCOMPARE(received.size(), sent);
        QVERIFY(received == file.left(sent));
    }
    QVERIFY(m_port->portOpen());
    QCOMPARE(m_port->outputWaiting(), 0);
    QVERIFY(command(button)->isEnabled());
    // Stopped with Escape, the dialog stays; closed from its frame, as a
    // window manager closes it, it goes.
    QCOMPARE(m_fileDialog->isVisible(), escape);
    m_fileDialog->close();
    QTRY_VERIFY(!m_fileDialog->isVisible());
    QCOMPARE(m_notifier->texts.size(), 1);
}

void TestFileDialogPty::hugeSparseFileIsReadAsItGoes_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("unit");

    QTest::newRow("text file, byte by byte") << 3 << QStringLiteral("バイト");
    QTest::newRow("binary file in blocks") << 5 << QStringLiteral("バイト");
    QTest::newRow("data file: one item of 64 GiB") << 6 << QStringLiteral("項目");
}

void TestFileDialogPty::hugeSparseFileIsReadAsItGoes()
{
    QFETCH(int, button);
    QFETCH(QString, unit);

    // 64 GiB of zeros that take no room on the disk, and far more than memory.
    const QString path = m_dir->filePath("huge.bin");
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        const bool sized = ::ftruncate(fd, off_t(64) << 30) == 0;
        ::close(fd);
        QVERIFY(sized);
    }
    selectFile("huge.bin");
    edit("Text2")->setText("0");

    FarReader drain(m_pty->farFd());
    command(button)->click();
    // The single item ends the upload at once; the rest goes on until closed.
    if (button != 6) {
        QVERIFY(m_fileDialog->upload().isRunning());
        QTRY_VERIFY(drain.received() > 0);
        m_fileDialog->close();
    }

    QCOMPARE(m_notifier->texts.size(), 1);
    const QString text = m_notifier->texts.first();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^転送を中止しました: (\\d+) %1送信済み。").arg(unit)).match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    const qint64 sent = match.captured(1).toLongLong();
    if (button == 6) {
        // The single item is refused once it is longer than an item may be.
        QCOMPARE(sent, 0);
        QVERIFY2(text.contains(QString::number(kLongestItem)), qPrintable(text));
        // A marker byte sent after it: the line keeps order, so once the
        // marker is there, any byte of the item would have come before it.
        QVERIFY(m_port->output(QByteArrayView("M")));
        QTRY_COMPARE(drain.received(), 1);
        QCOMPARE(drain.zeros(), 0);
        return;
    }
    // Stopped by the close, after some of it went out: exactly that reached the far end.
    QVERIFY(sent > 0);
    QTRY_COMPARE(drain.received(), sent);
    QCOMPARE(drain.zeros(), sent);
    QVERIFY(!m_fileDialog->isVisible());
}

void TestFileDialogPty::lostLineGivesOneMessage()
{
    put(m_dir->filePath("up.dat"), QByteArray(500, 'x'));
    selectFile("up.dat");
    // The far end takes the few bytes of 100 ms without being read.
    edit("Text2")->setText("1");
    command(3)->click();
    QTRY_VERIFY(edit("Text3")->text().trimmed().toInt() >= 3);
    m_pty->closeFar();

    QTRY_VERIFY(!m_fileDialog->upload().isRunning());
    QCOMPARE(m_notifier->texts.size(), 1);
    const QString text = m_notifier->texts.first();
    const QString lost = QStringLiteral("シリアルポート %1 との接続が切れました: ").arg(m_pty->devicePath());
    QVERIFY2(text.startsWith(lost), qPrintable(text));
    QVERIFY2(QRegularExpression(
                 QStringLiteral("\nポートを閉じました。[^\n]*\n転送を中止しました: \\d+ バイト送信済み。$"))
                 .match(text)
                 .hasMatch(),
             qPrintable(text));
    // Neither the hang-up check nor a failed write adds a second message:
    // the port is closed, so nothing is left to report after one more turn.
    QVERIFY(!m_port->portOpen());
    QVERIFY(eventLoopTurned());
    QCOMPARE(m_notifier->texts.size(), 1);
    QVERIFY(m_fileDialog->isVisible());
}

QTEST_MAIN(TestFileDialogPty)
#include "tst_file_dialog_pty.moc"
