// The program's windows as the program wires them, on a real serial port,
// against the simulated device running as a process of its own: what the
// device hears is read from its log, what it says from the windows.

#include "app/program.h"
#include "app/record_command.h"
#include "arrange/dump_window.h"
#include "byte_view/byte_log.h"
#include "file_dialog/file_dialog.h"
#include "main_window/main_window.h"
#include "platform/clock.h"
#include "platform/qt_serial_port.h"
#include "tests/support/checked.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/device_image.h"
#include "tests/support/device_log.h"
#include "tests/support/device_process.h"
#include "tests/support/files.h"
#include "tests/support/line_speed.h"
#include "tests/support/recording_notifier.h"

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>
#include <sched.h>

using namespace std::chrono_literals;

namespace {

constexpr int kWaitMs = 10000;

QString hexByte(quint8 b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dumpIsReceivedAndArranged();
    void pacedUploads_data();
    void pacedUploads();
    void blockUploadDeliversEveryByte();
    void countsRecordAndViewAtSpeedsPastTheDesign_data();
    void countsRecordAndViewAtSpeedsPastTheDesign();
    void binaryCaptureIsSaved();

private:
    // Starts the device with its log in the test's folder, then the program
    // on the device's line.
    void startProgram(QStringList deviceArguments = {});
    // Closes the program's end of the line, stops the device and reads its
    // log to the end.
    void stopDevice();

    QPushButton *button(QWidget *window, const char *name) { return control<QPushButton>(*window, name); }

    // Opens the file dialog through the menu, showing the test's folder.
    void openDialogOnFolder();
    void selectFile(const QString &name);

    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DeviceProcess> m_device;
    std::unique_ptr<DeviceLog> m_log;
    std::unique_ptr<QtSerialPort> m_port;
    std::unique_ptr<RecordingNotifier> m_notifier;
    std::unique_ptr<SteadyClock> m_clock;
    SteadyTimer m_timer;
    std::unique_ptr<Program> m_program;
};

void TestEndToEnd::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestEndToEnd::cleanup()
{
    m_program.reset();
    m_port.reset();
    m_device.reset();
    m_log.reset();
    m_clock.reset();
    m_notifier.reset();
    m_dir.reset();
}

void TestEndToEnd::startProgram(QStringList deviceArguments)
{
    deviceArguments << QStringLiteral("--log") << path(QStringLiteral("device.log"));
    m_device = std::make_unique<DeviceProcess>(QStringLiteral(KORVELA_DEVICE_PATH), deviceArguments);
    QVERIFY2(!m_device->path().isEmpty(), qPrintable(m_device->errors()));
    // The log holds the times at which the device read each byte; a device
    // that waits for the processor behind other work reads late. Where the
    // system allows it (as root), it gets the processor first.
    sched_param realtime{};
    realtime.sched_priority = 10;
    sched_setscheduler(pid_t(m_device->process().processId()), SCHED_FIFO, &realtime);
    m_log = std::make_unique<DeviceLog>(path(QStringLiteral("device.log")));

    m_port = std::make_unique<QtSerialPort>(m_device->path());
    m_notifier = std::make_unique<RecordingNotifier>();
    m_clock = std::make_unique<SteadyClock>();
    m_program = std::make_unique<Program>(*m_port, *m_notifier, *m_clock, m_timer);
    m_program->start();
    QVERIFY(m_program->mainWindow().isVisible());
    QVERIFY2(m_port->portOpen(), qPrintable(m_notifier->texts.join(u'\n')));
}

void TestEndToEnd::stopDevice()
{
    QVERIFY(m_port->setPortOpen(false));
    QVERIFY2(m_device->stop(), qPrintable(m_device->errors()));
    QVERIFY(m_log->update());
    QVERIFY(m_log->summary().has_value());
}

void TestEndToEnd::openDialogOnFolder()
{
    MainWindow &mainWindow = m_program->mainWindow();
    QAction *pc21out = mainWindow.findChild<QAction *>(QStringLiteral("pc21out"));
    QVERIFY(pc21out);
    pc21out->trigger();
    FileDialog &fileDialog = m_program->fileDialog();
    QVERIFY(fileDialog.isVisible());
    fileDialog.setFolder(m_dir->path());
    QCOMPARE(fileDialog.folder(), QDir::cleanPath(m_dir->path()));
}

void TestEndToEnd::selectFile(const QString &name)
{
    auto *file1 = control<QListWidget>(m_program->fileDialog(), fileForm::kFileList);
    const QList<QListWidgetItem *> found = file1->findItems(name, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    file1->setCurrentItem(found.first());
    QCOMPARE(control<QLineEdit>(m_program->fileDialog(), fileForm::kNameField)->text(), name);
}

void TestEndToEnd::dumpIsReceivedAndArranged()
{
    // Three full lines and a short one. The first line sums to 5 (a single
    // checksum digit), the second to 0x30A (a low byte with a leading 0), the
    // third to 0xF0.
    QByteArray image(56, '\0');
    image[15] = 0x05;
    const char second[] = {char(0xFF), char(0xFF), char(0xAB), char(0x61)};
    image.replace(16, 4, second, 4);
    for (int i = 32; i < 56; ++i)
        image[i] = char(0xC0 + i * 2);
    put(path("image.bin"), image);
    CHECKED(startProgram({QStringLiteral("--image"), path("image.bin")}));

    // The device's answer, computed here from the image.
    QString dump;
    QString arranged;
    for (qsizetype line = 0; line < image.size(); line += 16) {
        QString values;
        int sum = 0;
        const qsizetype end = std::min<qsizetype>(line + 16, image.size());
        for (qsizetype i = line; i < end; ++i) {
            values += hexByte(quint8(image[i])) + u',';
            sum += quint8(image[i]);
        }
        dump += values + QStringLiteral("\r\n");
        if (end - line == 16) {
            const QString checksum = sum < 16 ? QString::number(sum, 16).toUpper() : hexByte(quint8(sum));
            arranged += values + QStringLiteral("  :") + checksum + QStringLiteral("\n\n");
        } else {
            arranged += values + u'\n';
        }
    }
    QVERIFY(arranged.startsWith(QStringLiteral("00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,05,  :5\n")));
    QVERIFY(arranged.contains(QStringLiteral(",  :0A\n")));
    QVERIFY(arranged.contains(QStringLiteral(",  :F0\n")));

    MainWindow &mainWindow = m_program->mainWindow();
    mainWindow.setTextAreaText(QStringLiteral("DUMP"));
    button(&mainWindow, mainForm::kSendButton)->click();
    // The command is not complete before its CR; the area is cleared between.
    button(&mainWindow, mainForm::kClearTextButton)->click();
    QCOMPARE(mainWindow.textAreaText(), QString());
    button(&mainWindow, mainForm::kSendCrButton)->click();
    QTRY_COMPARE_WITH_TIMEOUT(mainWindow.textAreaText(), dump, kWaitMs);

    button(&mainWindow, mainForm::kArrangeButton)->click();
    DumpWindow &dumpWindow = m_program->dumpWindow();
    QVERIFY(dumpWindow.isVisible());
    QCOMPARE(dumpWindow.textBox()->toPlainText(), arranged);
    QCOMPARE(mainWindow.textAreaText(), dump);

    CHECKED(stopDevice());
    QCOMPARE(m_log->values(), QByteArray("DUMP\r"));
    QCOMPARE(m_notifier->texts, QStringList());
}

void TestEndToEnd::pacedUploads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("delayField");
    QTest::addColumn<qint64>("delayMicros");
    QTest::addColumn<QByteArrayList>("units");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<int>("baud"); // chosen in the menu "速度"; 0 for the designed 9600

    // A quoted item keeps its comma; every item goes with a CR of its own.
    QTest::newRow("data file, item by item")
        << QByteArray("a,b,\"c,d\"\r\n12,34\r\n") << fileForm::kUploadItemsButton << "1" << qint64(10000)
        << QByteArrayList{"a\r", "b\r", "c,d\r", "12\r", "34\r"} << "a\r\nb\r\nc,d\r\n12\r\n34\r\n"
        << 0;
    // The pause is the same at any speed of the line.
    QTest::newRow("data file at 921600")
        << QByteArray("1,2,3\r\n") << fileForm::kUploadItemsButton << "1" << qint64(10000)
        << QByteArrayList{"1\r", "2\r", "3\r"} << "1\r\n2\r\n3\r\n"
        << 921600;
    // "あ" is two bytes in Shift_JIS, each paced on its own; the delay field
    // is read in full-width digits as the dialog's default is written.
    QTest::newRow("text file, byte by byte") << QByteArray("\x82\xA0"
                                                           "1\r\n")
                                             << fileForm::kUploadTextButton << "２" << qint64(20000)
                                             << QByteArrayList{"\x82", "\xA0", "1", "\r", "\n"} << "あ1\r\n"
                                             << 0;
    QTest::newRow("text file at 31250")
        << QByteArray("xyz\r\n") << fileForm::kUploadTextButton << "1" << qint64(10000)
        << QByteArrayList{"x", "y", "z", "\r", "\n"} << "xyz\r\n"
        << 31250;
}

void TestEndToEnd::pacedUploads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, command);
    QFETCH(QString, delayField);
    QFETCH(qint64, delayMicros);
    QFETCH(QByteArrayList, units);
    QFETCH(QString, echo);
    QFETCH(int, baud);

    put(path("upload.txt"), file);
    CHECKED(startProgram());
    if (baud != 0) {
        m_program->mainWindow().chooseSpeed(baud);
        QCOMPARE(lineSpeedAt(m_device->path())->output, unsigned(baud));
    }
    CHECKED(openDialogOnFolder());
    CHECKED(selectFile(QStringLiteral("upload.txt")));
    FileDialog &fileDialog = m_program->fileDialog();
    control<QLineEdit>(fileDialog, fileForm::kDelayField)->setText(delayField);

    button(&fileDialog, command.toLatin1().constData())->click();
    // The upload runs on; the dialog closes once every unit went.
    QTRY_VERIFY_WITH_TIMEOUT(!fileDialog.isVisible(), kWaitMs);
    QCOMPARE(control<QLineEdit>(fileDialog, fileForm::kCountField)->text(),
             QStringLiteral(" %1").arg(units.size()));

    // The device echoes every line once it has all of it.
    QTRY_COMPARE_WITH_TIMEOUT(m_program->mainWindow().textAreaText(), echo, kWaitMs);
    CHECKED(stopDevice());

    const QByteArray expected = units.join();
    QCOMPARE(m_log->values(), expected);
    QCOMPARE(*m_log->summary(), summaryOf(expected));

    // Each unit starts at least the delay after the previous unit's last
    // byte. The log holds the times at which the device read the bytes, and a
    // pseudo-terminal hands bytes over through the kernel's own worker, which
    // now and then delivers one a millisecond or two late even on an idle
    // machine, and a device on a busy machine may read much later: a unit
    // read late makes the gap after it look short by as much, and the gap
    // before it long by as much. So a gap may fall short by the jitter, or
    // by more where the gap before it is long by as much; and the whole
    // upload, measured from the first unit, may fall short of all its pauses
    // by the jitter only once. The pause itself is checked exactly where it
    // is made, in the upload loop's own tests.
    constexpr qint64 kDeliveryJitterMicros = 3000;
    const QList<LoggedByte> &bytes = m_log->bytes();
    qsizetype first = 0;
    qint64 before = -1;
    for (qsizetype u = 1; u < units.size(); ++u) {
        first += units[u - 1].size();
        const qint64 gap = bytes[first].micros - bytes[first - 1].micros;
        const bool readLate = before >= 0 && before + gap >= 2 * delayMicros - kDeliveryJitterMicros;
        QVERIFY2(gap >= delayMicros - kDeliveryJitterMicros || readLate,
                 qPrintable(QStringLiteral("unit %1 came %2 us after the one before").arg(u).arg(gap)));
        before = gap;
    }
    const qint64 span = bytes[first].micros - bytes[units.first().size() - 1].micros;
    QVERIFY2(span >= (units.size() - 1) * delayMicros - kDeliveryJitterMicros,
             qPrintable(QStringLiteral("the units spanned %1 us").arg(span)));
    QCOMPARE(m_notifier->texts, QStringList());
}

void TestEndToEnd::blockUploadDeliversEveryByte()
{
    constexpr qsizetype kSize = 1024 * 1024;
    QByteArray file(kSize, Qt::Uninitialized);
    QRandomGenerator random(20021001);
    random.fillRange(reinterpret_cast<quint32 *>(file.data()), kSize / 4);
    put(path("random.bin"), file);

    CHECKED(startProgram());
    CHECKED(openDialogOnFolder());
    CHECKED(selectFile(QStringLiteral("random.bin")));
    FileDialog &fileDialog = m_program->fileDialog();
    button(&fileDialog, fileForm::kUploadBinaryButton)->click();
    // The dialog closes once the line took every byte; the device has them
    // all once its log holds them all.
    QTRY_VERIFY_WITH_TIMEOUT(!fileDialog.isVisible(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_log->count(), kSize, kWaitMs);
    CHECKED(stopDevice());
    QCOMPARE(*m_log->summary(), summaryOf(file));
    QCOMPARE(m_notifier->texts, QStringList());
}

void TestEndToEnd::countsRecordAndViewAtSpeedsPastTheDesign_data()
{
    QTest::addColumn<int>("baud");
    QTest::newRow("460800, in the menu") << 460800;
    QTest::newRow("250000, without a speed code") << 250000;
}

void TestEndToEnd::countsRecordAndViewAtSpeedsPastTheDesign()
{
    QFETCH(int, baud);
    CHECKED(startProgram());
    MainWindow &mainWindow = m_program->mainWindow();
    const QString record = path(QStringLiteral("line.bin"));
    QVERIFY(m_program->recordCommand().start(record, LineRecord::Opening::Replace));
    mainWindow.chooseSpeed(baud);
    QCOMPARE(lineSpeedAt(m_device->path())->output, unsigned(baud));
    QCOMPARE(control<QLabel>(mainWindow, "lineSettings")->text(),
             QStringLiteral("%1 8N1 フロー無し").arg(baud));

    // A block upload, and the device's answer to a line sent from the area.
    const QByteArray file = QByteArray("0123456789abcdef").repeated(64) + "\r\n";
    put(path("block.bin"), file);
    CHECKED(openDialogOnFolder());
    CHECKED(selectFile(QStringLiteral("block.bin")));
    button(&m_program->fileDialog(), fileForm::kUploadBinaryButton)->click();
    QTRY_COMPARE_WITH_TIMEOUT(mainWindow.textAreaText(), QString::fromLatin1(file), kWaitMs);
    const QString sentCount =
        QStringLiteral("送信 %1 B").arg(QLocale(QLocale::English).toString(file.size()));
    const QString receivedCount =
        QStringLiteral("受信 %1 B").arg(QLocale(QLocale::English).toString(file.size()));
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(mainWindow, "lineSent")->text(), sentCount, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(mainWindow, "lineReceived")->text(), receivedCount, kWaitMs);

    // The view's log and the record hold every byte, as at any other speed.
    const ByteLog &log = m_program->byteLog();
    QByteArray sent;
    QByteArray received;
    for (qint64 row = log.firstRow(); row < log.endRow(); ++row) {
        const ByteRow bytes = log.row(row);
        (bytes.direction == ByteDirection::Sent ? sent : received) += bytes.bytes;
    }
    QCOMPARE(sent, file);
    QCOMPARE(received, file);
    m_program->recordCommand().stop();
    QCOMPARE(contents(record), file);
    CHECKED(stopDevice());
    QCOMPARE(m_log->values(), file);
    QCOMPARE(m_notifier->texts, QStringList());
}

void TestEndToEnd::binaryCaptureIsSaved()
{
    CHECKED(startProgram());
    MainWindow &mainWindow = m_program->mainWindow();
    control<QCheckBox>(mainWindow, mainForm::kBinaryModeBox)->click();
    QVERIFY(control<QCheckBox>(mainWindow, mainForm::kBinaryModeBox)->isChecked());
    mainWindow.setTextAreaText(QStringLiteral("BIN 60001"));
    button(&mainWindow, mainForm::kSendButton)->click();
    button(&mainWindow, mainForm::kSendCrButton)->click();
    QTRY_COMPARE_WITH_TIMEOUT(mainWindow.capture().captureCount, 60001, kWaitMs);
    QCOMPARE(mainWindow.textAreaText(), QStringLiteral(" 60001Byte Receive"));

    CHECKED(openDialogOnFolder());
    FileDialog &fileDialog = m_program->fileDialog();
    control<QLineEdit>(fileDialog, fileForm::kNameField)->setText(QStringLiteral("capture.bin"));
    button(&fileDialog, fileForm::kSaveCaptureButton)->click();
    QCOMPARE(contents(path("capture.bin")), deviceSampleImage().left(60001));
    // The dialog stays open and lists the new file.
    QVERIFY(fileDialog.isVisible());
    const auto *file1 = control<QListWidget>(fileDialog, fileForm::kFileList);
    QCOMPARE(file1->findItems(QStringLiteral("capture.bin"), Qt::MatchExactly).size(), 1);
    QCOMPARE(m_notifier->texts, QStringList{QStringLiteral(" 60001")});

    CHECKED(stopDevice());
    QCOMPARE(m_log->values(), QByteArray("BIN 60001\r"));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
