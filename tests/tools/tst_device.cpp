/*
 * Runs korvela-device as a child process and checks it from outside: over its pseudo-terminal,
 * through its log file and by its exit code and output. DeviceRun starts the process, opens the
 * line and exchanges bytes; logLines() and DeviceLog read the log, whose growth also tells a test
 * that the device has taken in what was written. The _data slots supply the rows that Qt Test
 * feeds to the slot of the same name, and the files the tests need live in the shared directory
 * m_dir.
 */
#include "tests/support/device_image.h"
#include "tests/support/device_log.h"
#include "tests/support/device_process.h"
#include "tests/support/pty_io.h"
#include "tests/support/sample_bytes.h"

#include "version.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The bytes 0xF0..0xFF, 0x00, 0x0A, 0x7F, 0x80: a full line of sixteen
// values and a last line of four.
QByteArray twentyBytes()
{
    QByteArray image;
    for (int b = 0xF0; b <= 0xFF; ++b)
        image.append(char(b));
    // The explicit length keeps the leading NUL, at which a plain C string would end at once.
    return image + QByteArray("\x00\x0A\x7F\x80", 4);
}

// A running korvela-device and the program's end of its line, opened the way
// the program opens a serial port. Stops the device and closes the line when
// it goes.
class DeviceRun
{
public:
    // DeviceProcess returns once a first line is there, the process has ended or five seconds have
    // passed, so path() can be empty afterwards.
    explicit DeviceRun(const QStringList &arguments)
        : m_device(QStringLiteral(KORVELA_DEVICE_PATH), arguments)
    { }

    // Closes the line first; m_device is destroyed after this body and kills the process if it
    // still runs.
    ~DeviceRun() { closeLine(); }

    QString path() const { return m_device.path(); }
    QProcess &process() { return m_device.process(); }

    bool openLine()
    {
        // O_NOCTTY keeps the line from becoming the test's controlling terminal. O_NONBLOCK is
        // what writeAllTo() and readFrom() count on to keep their time limits.
        m_fd = ::open(QFile::encodeName(path()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return false;
        termios tio{};
        tcgetattr(m_fd, &tio);
        // Outside raw mode the terminal could echo the device's replies back to it and translate
        // CR and LF.
        cfmakeraw(&tio);
        return tcsetattr(m_fd, TCSANOW, &tio) == 0;
    }

    void closeLine()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Lets the destructor call this again after a test has closed the line itself.
        m_fd = -1;
    }

    bool write(QByteArrayView bytes) { return writeAllTo(m_fd, bytes); }

    // Reads until `count` bytes came or `timeout` passed.
    QByteArray read(qsizetype count, std::chrono::milliseconds timeout = 5s)
    {
        return readFrom(m_fd, count, timeout);
    }

    // Reads exactly `expected.size()` bytes, then checks that nothing more
    // follows for a moment.
    QByteArray readReply(qsizetype count)
    {
        // The second read listens up to 150 ms longer: silence leaves the result at count bytes,
        // while anything unexpected makes it longer and the caller's comparison fails. With a
        // count of 0 the first read returns at once and only the second one listens.
        QByteArray got = read(count);
        got += read(1, 150ms);
        return got;
    }

    bool waitForEnd(std::chrono::milliseconds timeout = 5s)
    {
        // waitForFinished() returns false for a process that has already ended, so the state is
        // asked first.
        return process().state() == QProcess::NotRunning || process().waitForFinished(int(timeout.count()));
    }

    // Sends the signal and waits for the device to end.
    bool endWith(int signal)
    {
        ::kill(pid_t(process().processId()), signal);
        return waitForEnd();
    }

private:
    DeviceProcess m_device;
    int m_fd = -1;
};

// True while the process sleeps in poll() or ppoll(), as the device does
// whenever it waits for the line, for its first opening or for bytes.
bool waitsInPoll(qint64 pid)
{
    QFile call(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!call.open(QIODevice::ReadOnly))
        return false;
    // The first field is the number of the system call the process is blocked in, or the word
    // "running" when it is in none. On x86-64, 7 is poll and 271 is ppoll.
    const QByteArray number = call.readAll().split(' ').value(0);
    return number == "7" || number == "271";
}

QList<QByteArray> logLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // split() leaves an empty piece after the final newline; without it the size is the number of
    // lines. A last line that is only partly written is counted too.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestDevice : public QObject
{
    Q_OBJECT

private:
    // One directory for the whole run, removed with its files when the test object goes.
    QTemporaryDir m_dir;

    // Gives the path of the written file, or an empty string if it could not be written in full. A
    // name used again replaces the earlier contents.
    QString imageFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private slots:
    // Qt Test runs this first and, if it fails, runs none of the tests.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void echo_data()
    {
        QTest::addColumn<QByteArrayList>("pieces");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("line ended by CR") << QByteArrayList{"hello\r"} << QByteArray("hello\r\n");
        QTest::newRow("line ended by LF") << QByteArrayList{"hello\n"} << QByteArray("hello\r\n");
        QTest::newRow("CR LF ends one line") << QByteArrayList{"hello\r\n"} << QByteArray("hello\r\n");
        // The CR already ends the line, and the LF that opens the next read still belongs to it,
        // so the device has to remember the CR from one read to the next.
        QTest::newRow("CR LF split between reads")
            << QByteArrayList{"a\r", "\nb\n"} << QByteArray("a\r\nb\r\n");
        // Only an LF after a CR is swallowed. The other way round each one ends a line, the second
        // of them empty.
        QTest::newRow("LF CR is two line ends") << QByteArrayList{"a\n\r"} << QByteArray("a\r\n\r\n");
        QTest::newRow("lone CR") << QByteArrayList{"\r"} << QByteArray("\r\n");
        QTest::newRow("line in pieces") << QByteArrayList{"he", "ll", "o\r"} << QByteArray("hello\r\n");
        QTest::newRow("two lines in one write")
            << QByteArrayList{"one\rtwo\r"} << QByteArray("one\r\ntwo\r\n");
        // With nothing expected, readReply() only listens for its 150 ms of silence.
        QTest::newRow("no line end, no echo") << QByteArrayList{"partial"} << QByteArray();
        QTest::newRow("code page 932 bytes unchanged")
            << QByteArrayList{"\x82\xa0\x81\x60\xfb\xfc\r"} << QByteArray("\x82\xa0\x81\x60\xfb\xfc\r\n");
        // Lengths are given because of the NUL: 4 bytes go in and 5 come back, the CR being
        // answered with CR LF.
        QTest::newRow("NUL inside a line")
            << QByteArrayList{QByteArray("a\0b\r", 4)} << QByteArray("a\0b\r\n", 5);
        // From here on the lines come close to a command without being one, and must be echoed
        // like other text.
        QTest::newRow("lower-case dump is text") << QByteArrayList{"dump\r"} << QByteArray("dump\r\n");
        QTest::newRow("DUMP with more is text") << QByteArrayList{"DUMP 1\r"} << QByteArray("DUMP 1\r\n");
        QTest::newRow("BIN without a number is text") << QByteArrayList{"BIN x\r"} << QByteArray("BIN x\r\n");
        QTest::newRow("BIN with a negative number is text")
            << QByteArrayList{"BIN -5\r"} << QByteArray("BIN -5\r\n");
        QTest::newRow("BIN alone is text") << QByteArrayList{"BIN\r"} << QByteArray("BIN\r\n");
    }

    void echo()
    {
        QFETCH(QByteArrayList, pieces);
        QFETCH(QByteArray, expected);

        // Each row has a log of its own, removed beforehand, because the line counts below must
        // start from zero.
        const QString log = m_dir.filePath(QStringLiteral("echo-%1.log").arg(QTest::currentDataTag()));
        QFile::remove(log);
        DeviceRun device({"--log", log});
        QVERIFY(!device.path().isEmpty());
        QVERIFY(device.openLine());
        qsizetype written = 0;
        for (const QByteArray &piece : pieces) {
            QVERIFY(device.write(piece));
            // Each piece its own read at the device: the next goes once this
            // one is logged.
            written += piece.size();
            QTRY_COMPARE_WITH_TIMEOUT(logLines(log).size(), written, 3000);
        }
        // Asked for only after the last piece is logged, so the reply is checked as a whole,
        // across all pieces.
        QCOMPARE(device.readReply(expected.size()), expected);
    }

    void dump_data()
    {
        QTest::addColumn<QByteArray>("image"); // empty: the built-in sample
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("twenty bytes: a full and a short line")
            << twentyBytes()
            << QByteArray("F0,F1,F2,F3,F4,F5,F6,F7,F8,F9,FA,FB,FC,FD,FE,FF,\r\n00,0A,7F,80,\r\n");
        QTest::newRow("sixteen bytes: one line")
            << twentyBytes().left(16) << QByteArray("F0,F1,F2,F3,F4,F5,F6,F7,F8,F9,FA,FB,FC,FD,FE,FF,\r\n");
        QTest::newRow("one byte") << QByteArray("\x5c") << QByteArray("5C,\r\n");

        QByteArray lines;
        const QByteArray image = deviceSampleImage();
        // toHex(',') puts commas between the bytes and the one added here follows the last. Each
        // full line is 50 characters with its CR LF, so the 65,536 bytes become 4096 lines or
        // 204,800 characters.
        for (qsizetype at = 0; at < image.size(); at += 16)
            lines += image.mid(at, 16).toHex(',').toUpper() + ",\r\n";
        QTest::newRow("built-in sample") << QByteArray() << lines;
    }

    void dump()
    {
        QFETCH(QByteArray, image);
        QFETCH(QByteArray, expected);

        QStringList arguments;
        if (!image.isEmpty())
            arguments << "--image" << imageFile("dump.bin", image);
        DeviceRun device(arguments);
        QVERIFY(device.openLine());
        QVERIFY(device.write("DUMP\r"));
        const QByteArray got = device.readReply(expected.size());
        // Sizes are compared first, so that a reply cut short is reported by its length and not as
        // a difference somewhere in a long array.
        QCOMPARE(got.size(), expected.size());
        QCOMPARE(got, expected);
    }

    void bin_data()
    {
        QTest::addColumn<QByteArray>("image"); // empty: the built-in sample
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray image = deviceSampleImage();
        QTest::newRow("BIN 100 of the sample") << QByteArray() << QByteArray("BIN 100\r") << image.left(100);
        QTest::newRow("the whole sample") << QByteArray() << QByteArray("BIN 65536\r") << image;
        // 45 is two whole images of 20 bytes and the first five of a third, F0 to F4.
        QTest::newRow("beyond a small image it repeats")
            << twentyBytes() << QByteArray("BIN 45\r") << repeatedTo(twentyBytes(), 45);
        // 3000 whole images and one byte more, F0.
        QTest::newRow("BIN 60001 of a small image")
            << twentyBytes() << QByteArray("BIN 60001\r") << repeatedTo(twentyBytes(), 60001);
        // An empty reply cannot be seen by itself; the echo of the following line, with nothing
        // before it, shows that the command was taken and sent nothing.
        QTest::newRow("BIN 0 sends nothing, the next line is answered")
            << QByteArray() << QByteArray("BIN 0\rnext\r") << QByteArray("next\r\n");
        // The second BIN starts at the front of the image again: it gives F0 F1, not F3 F4.
        QTest::newRow("replies keep their order")
            << twentyBytes() << QByteArray("BIN 3\rok\rBIN 2\r") << QByteArray("\xF0\xF1\xF2ok\r\n\xF0\xF1");
    }

    void bin()
    {
        QFETCH(QByteArray, image);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, expected);

        QStringList arguments;
        if (!image.isEmpty())
            arguments << "--image" << imageFile("bin.bin", image);
        DeviceRun device(arguments);
        QVERIFY(device.openLine());
        QVERIFY(device.write(command));
        const QByteArray got = device.readReply(expected.size());
        QCOMPARE(got.size(), expected.size());
        QCOMPARE(got, expected);
    }

    // A reply far larger than the line holds waits for the reader; the device
    // goes on receiving (and logging) in the meantime.
    void receivesWhileReplyWaits()
    {
        const QString log = m_dir.filePath("waiting.log");
        DeviceRun device({"--log", log});
        QVERIFY(device.openLine());
        // Ten characters and the CR: the 11 log lines awaited next mean that the whole command was
        // received.
        QVERIFY(device.write("BIN 200000\r"));
        // The command is in: its reply now fills the line, which nobody reads.
        QTRY_COMPARE_WITH_TIMEOUT(logLines(log).size(), 11, 3000);
        QVERIFY(device.write("after\r"));
        // Five letters and a CR add six lines, and they must appear while the large reply is still
        // unread.
        QTRY_COMPARE_WITH_TIMEOUT(logLines(log).size(), 11 + 6, 3000);

        // The 7 is the echoed word with its CR LF. The 200,000 bytes before it are three whole
        // samples of 65,536 and 3392 bytes of a fourth.
        const QByteArray got = device.readReply(200000 + 7);
        QCOMPARE(got.size(), 200000 + 7);
        QCOMPARE(got.left(200000), repeatedTo(deviceSampleImage(), 200000));
        QCOMPARE(got.sliced(200000), QByteArray("after\r\n"));
    }

    void log()
    {
        const QString log = m_dir.filePath("all.log");
        DeviceRun device({"--log", log});
        QVERIFY(device.openLine());
        QByteArray sent;
        // Each byte value once, so NUL, CR, LF and the upper half are all covered in the log.
        for (int b = 0; b < 256; ++b)
            sent.append(char(b));
        QVERIFY(device.write(sent.left(100)));
        // The second piece comes in a read of its own.
        QTRY_COMPARE_WITH_TIMEOUT(logLines(log).size(), 100, 3000);
        QVERIFY(device.write(sent.sliced(100)));
        QTRY_COMPARE_WITH_TIMEOUT(logLines(log).size(), 256, 3000);
        // The summary comes only as the device ends, so the log is complete from here on and a
        // single update() below reads all of it.
        QVERIFY(device.endWith(SIGTERM));

        QCOMPARE(logLines(log).size(), 257);
        DeviceLog logged(log);
        QVERIFY(logged.update());
        QCOMPARE(logged.values(), sent);
        qint64 previous = 0;
        for (const LoggedByte &b : logged.bytes()) {
            QVERIFY(!b.dropped);
            // Times may repeat but must not go back.
            QVERIFY(b.micros >= previous);
            previous = b.micros;
        }
        // summary() is an optional: a log without a closing line compares unequal and fails here.
        QCOMPARE(logged.summary(), summaryOf(sent));
    }

    // A burst arrives in one read: all but its first byte come too soon. Bytes
    // paced wider than the gap all arrive.
    void slowDeviceDropsBurst()
    {
        const QString log = m_dir.filePath("slow.log");
        DeviceRun device({"--min-gap", "50", "--log", log});
        QVERIFY(device.openLine());
        QVERIFY(device.write("abcd\r"));
        for (const char *paced : {"b", "c", "\r"}) {
            // Each pause is meant to be well beyond the gap given above, so that the bytes sent
            // after it are kept.
            QThread::msleep(150);
            QVERIFY(device.write(paced));
        }
        // Kept are the a of the burst and the paced b, c and CR, which make the line abc, five
        // bytes with CR LF.
        QCOMPARE(device.readReply(5), QByteArray("abc\r\n"));
        QVERIFY(device.endWith(SIGTERM));

        const QList<QByteArray> lines = logLines(log);
        // Five bytes of the burst, three paced ones and the summary.
        QCOMPARE(lines.size(), 9);
        QList<bool> droppedLines;
        for (qsizetype i = 0; i < 8; ++i)
            droppedLines.append(lines[i].endsWith(" dropped"));
        QCOMPARE(droppedLines, (QList<bool>{false, true, true, true, true, false, false, false}));
        // 62 is b, the second byte of the burst: a dropped byte is still logged with its value.
        QVERIFY(lines[1].endsWith(" 62 dropped"));
        // The total and the hash cover all eight bytes received, the four dropped ones included.
        QCOMPARE(lines.last(), summaryOf("abcd\rbc\r", 4));
        QVERIFY(device.process().readAllStandardError().contains("dropped 4"));
    }

    void endsOnSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void endsOnSignal()
    {
        QFETCH(int, signal);
        const QString link = m_dir.filePath("line");
        const QString log = m_dir.filePath("signal.log");
        // Both rows use this name, and QFile::link() does not replace an existing entry.
        QFile::remove(link);
        // A link left behind by a killed device.
        QVERIFY(QFile::link(QStringLiteral("/dev/pts/nonexistent"), link));

        DeviceRun device({"--link", link, "--log", log});
        QVERIFY(!device.path().isEmpty());
        // Checked as soon as the path has been printed, so the device must have replaced the dead
        // link by then.
        QCOMPARE(QFileInfo(link).symLinkTarget(), device.path());
        QVERIFY(device.openLine());
        QVERIFY(device.write("hi\r"));
        QCOMPARE(device.readReply(4), QByteArray("hi\r\n"));

        QVERIFY(device.endWith(signal));
        QCOMPARE(device.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(device.process().exitCode(), 0);
        // isSymLink() looks at the link itself. exists() follows it and would be false for a link
        // left behind that leads nowhere, hiding the leftover.
        QVERIFY(!QFileInfo(link).isSymLink());
        // Index 3 comes after the lines for h, i and CR; value() gives an empty array, and so a
        // failed comparison, if there is no such line.
        QCOMPARE(logLines(log).value(3), summaryOf("hi\r", 0));
    }

    void programClosingTheLine_data()
    {
        QTest::addColumn<bool>("exitOnClose");
        QTest::newRow("--exit-on-close ends the device") << true;
        QTest::newRow("otherwise the line stays usable") << false;
    }

    void programClosingTheLine()
    {
        QFETCH(bool, exitOnClose);
        DeviceRun device(exitOnClose ? QStringList{"--exit-on-close"} : QStringList{});
        QVERIFY(!device.path().isEmpty());
        // Not yet opened: the device waits for the program. Once it sleeps in
        // poll() it has looked at the line at least once and kept waiting.
        QTRY_VERIFY_WITH_TIMEOUT(waitsInPoll(device.process().processId()), 3000);
        QCOMPARE(device.process().state(), QProcess::Running);

        QVERIFY(device.openLine());
        QVERIFY(device.write("one\r"));
        QCOMPARE(device.readReply(5), QByteArray("one\r\n"));
        device.closeLine();

        if (exitOnClose) {
            QVERIFY(device.waitForEnd(3s));
            QCOMPARE(device.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(device.process().exitCode(), 0);
            return;
        }
        // Back in poll() after the close, and still there.
        QTRY_VERIFY_WITH_TIMEOUT(waitsInPoll(device.process().processId()), 3000);
        QCOMPARE(device.process().state(), QProcess::Running);
        // The same path is opened a second time, so the pseudo-terminal must have outlived the
        // first close.
        QVERIFY(device.openLine());
        QVERIFY(device.write("two\r"));
        QCOMPARE(device.readReply(5), QByteArray("two\r\n"));
    }

    void refusedCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");

        // The rows expect 2 where the arguments themselves are wrong, and 1 where they are well
        // formed but name a file or link that cannot be used.
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2;
        QTest::newRow("gap not a number") << QStringList{"--min-gap", "soon"} << 2;
        QTest::newRow("gap negative") << QStringList{"--min-gap=-1"} << 2;
        QTest::newRow("value missing") << QStringList{"--log"} << 2;
        QTest::newRow("no such image") << QStringList{"--image", m_dir.filePath("missing.bin")} << 1;
        QTest::newRow("empty image") << QStringList{"--image", imageFile("empty.bin", {})} << 1;
        QTest::newRow("link over a regular file")
            << QStringList{"--link", imageFile("keep.txt", "keep me")} << 1;
    }

    void refusedCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);

        DeviceRun device(arguments);
        QVERIFY(device.waitForEnd());
        // A refused start must not print a line path; the reason is expected on standard error
        // instead.
        QCOMPARE(device.path(), QString());
        QCOMPARE(device.process().exitCode(), exitCode);
        QVERIFY(!device.process().readAllStandardError().isEmpty());
        // The data slot wrote this file before the first row ran, so it is looked at in each row;
        // the one that asks for a link in its place is the one that could destroy it.
        QFile kept(m_dir.filePath("keep.txt"));
        if (QFileInfo::exists(kept.fileName())) {
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("keep me"));
        }
    }

    void help()
    {
        DeviceRun device({"--help"});
        QVERIFY(device.waitForEnd());
        QCOMPARE(device.process().exitCode(), 0);
        // DeviceProcess has already taken the first line of output as the path, so it is joined
        // with the rest again.
        const QByteArray text = device.path().toUtf8() + device.process().readAllStandardOutput();
        for (const char *option :
             {"--image", "--link", "--log", "--min-gap", "--exit-on-close", "--version", "DUMP", "BIN n"})
            QVERIFY2(text.contains(option), option);
    }

    void version()
    {
        DeviceRun device({"--version"});
        QVERIFY(device.waitForEnd());
        QCOMPARE(device.process().exitCode(), 0);
        // path() holds the first line trimmed, so its newline is put back. Output beyond that one
        // line would make the comparison fail.
        const QByteArray text = device.path().toUtf8() + '\n' + device.process().readAllStandardOutput();
        QCOMPARE(text, QByteArray("korvela-device ") + kKorvelaVersion + '\n');
    }
};

// Supplies a main() with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestDevice)
#include "tst_device.moc"
