#include "failure_text/failure_text.h"
#include "failure_text/open_failure_text.h"
#include "platform/qt_serial_port.h"
#include "tests/support/event_turn.h"
#include "tests/support/files.h"
#include "tests/support/line_speed.h"
#include "tests/support/lock_files.h"
#include "tests/support/pty_pair.h"

#include <QDir>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A line from its settings text, as the tables write it.
LineState lineOf(const QString &settings, FlowControl handshaking)
{
    return {parseSettings(settings, LineSettings{}).value(), handshaking};
}

// Runs `what` in a child process as the user nobody, which the system
// holds to the checks root passes, and gives back what it said; nullopt
// where that cannot be done (not root, no such user).
std::optional<QByteArray> asNobody(const std::function<QByteArray()> &what)
{
    const passwd *nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody)
        return std::nullopt;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int report[2];
    if (::pipe(report) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(report[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        const QByteArray said = what();
        const bool written = ::write(report[1], said.constData(), size_t(said.size())) == said.size();
        ::_exit(written ? 0 : 4);
    }
    ::close(report[1]);
    QByteArray said;
    char piece[256];
    for (ssize_t n; (n = ::read(report[0], piece, sizeof piece)) > 0;)
        said.append(piece, n);
    ::close(report[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed " + QByteArray::number(status);
    return said;
}

// This process's name as the system gives it.
QString ownName()
{
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll().trimmed()) : QString();
}

} // namespace

// The serial layer on a real line: a pseudo-terminal whose far end the test
// holds as the device.
// Checks that a port operation succeeded, with the failure's reason if not.
#define QVERIFY_OK(expression)                                                                               \
    do {                                                                                                     \
        const Result result_ = (expression);                                                                 \
        QVERIFY2(result_.ok(), qPrintable(result_.detail()));                                                \
    } while (false)

class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bytesBothWaysUnchanged();
    void outputIsOnTheLineBeforeTheEventLoopRuns();
    void outputBeyondTheLineGoesAsTheLineTakesIt();
    void outputHeldByXoffWaitsUntilDropped();
    void textInputKeepsASplitCharacter();
    void settingsReadBackAtTheFarEnd_data();
    void settingsReadBackAtTheFarEnd();
    void speedsReadBackAtTheFarEnd_data();
    void speedsReadBackAtTheFarEnd();
    void refusedFormatDoesNotLockTheLine();
    void failedLineWriteKeepsThePortTrue();
    void farEndClosingIsReportedOnce();
    void farEndClosingAfterBytesIsReportedOnce();
    void missingDeviceFailsWithTheReason();
    void lineHeldByAnotherPortIsBusy();
    void lineHeldUnderAnotherNameIsBusy();
    void lineHeldIsBusyForAnOrdinaryUser_data();
    void lineHeldIsBusyForAnOrdinaryUser();
    void longPathOpensOrSaysItsReason_data();
    void longPathOpensOrSaysItsReason();
    void busyLineLostToAHangUpSaysSo();
    void resourceErrorOnALineThatAnswersIsNoLoss();
    void refusedUserIsToldTheDevicesGroup_data();
    void refusedUserIsToldTheDevicesGroup();
    void pathThatIsNoLineIsRefusedWithTheReason_data();
    void pathThatIsNoLineIsRefusedWithTheReason();
    void pseudoTerminalHasNoModemLines();
    void breakRunsItsTimeWithoutHoldingTheWindow();
    void breakUnderWayEndsWithTheLine_data();
    void breakUnderWayEndsWithTheLine();
    void countsAreTheBytesThatCrossedOnEveryDevice();

private:
    termios farLine() const;

    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<QtSerialPort> m_port;
};

void TestSerialPort::init()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isValid());
    m_port = std::make_unique<QtSerialPort>(m_pty->devicePath());
    QVERIFY_OK(m_port->setPortOpen(true));
}

void TestSerialPort::cleanup()
{
    m_port.reset();
    m_pty.reset();
}

termios TestSerialPort::farLine() const
{
    termios tio{};
    m_pty->farAttributes(&tio);
    return tio;
}

void TestSerialPort::bytesBothWaysUnchanged()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));

    QVERIFY(m_port->output(all));
    QCOMPARE(m_pty->read(all.size(), 2s), all);

    QSignalSpy comm(m_port.get(), &SerialPort::inputWaiting);
    QVERIFY(m_pty->write(all));
    QByteArray got;
    while (got.size() < all.size() && (comm.count() > 0 || comm.wait(2000))) {
        comm.clear();
        got += m_port->inputBytes();
    }
    QCOMPARE(got, all);
    QVERIFY(m_port->inputBytes().isEmpty());
}

void TestSerialPort::outputIsOnTheLineBeforeTheEventLoopRuns()
{
    QVERIFY(m_port->output(QByteArrayView("a")));
    // No event loop turn in between: the byte must already be in the system.
    QCOMPARE(m_pty->read(1, 200ms), QByteArray("a"));
    QVERIFY(m_port->outputText(u"日本"));
    QCOMPARE(m_pty->read(4, 200ms), QByteArray("\x93\xfa\x96\x7b"));
}

void TestSerialPort::outputBeyondTheLineGoesAsTheLineTakesIt()
{
    // Far more than a pseudo-terminal holds: output returns with the rest
    // waiting, which goes from the event loop as the far end takes it.
    QByteArray big(300 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 + i / 977);
    QSignalSpy taken(m_port.get(), &SerialPort::outputTaken);
    QByteArray sent;
    connect(m_port.get(), &SerialPort::bytesSent, this, [&](const QByteArray &bytes) { sent += bytes; });
    QVERIFY(m_port->output(big));
    const qint64 waiting = m_port->outputWaiting();
    QVERIFY(waiting > 0);
    QCOMPARE(m_port->sentBytes(), big.size() - waiting);
    QCOMPARE(taken.count(), 0);

    QByteArray drained;
    QTRY_VERIFY_WITH_TIMEOUT((drained += m_pty->readAvailable()).size() >= big.size(), 10000);
    QVERIFY(drained == big);
    QCOMPARE(taken.count(), 1);
    QCOMPARE(m_port->outputWaiting(), 0);
    // Counted as the line took them, in order.
    QCOMPARE(m_port->sentBytes(), big.size());
    QVERIFY(sent == big);
}

void TestSerialPort::outputHeldByXoffWaitsUntilDropped()
{
    QVERIFY_OK(m_port->setHandshaking(FlowControl::XonXoff));
    QByteArray big(300 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 + i / 977);
    // The device sends XOFF and then text: once the text is read, the line
    // has taken the XOFF, and the system takes no more bytes.
    QSignalSpy comm(m_port.get(), &SerialPort::inputWaiting);
    QVERIFY(m_pty->write("\x13ok"));
    QByteArray got;
    QTRY_VERIFY((got += m_port->inputBytes()) == "ok");
    QSignalSpy taken(m_port.get(), &SerialPort::outputTaken);
    QVERIFY(m_port->output(big));
    // Nothing goes meanwhile, however long the event loop runs.
    QCOMPARE(m_pty->read(1, 300ms), QByteArray());
    QCOMPARE(m_port->outputWaiting(), big.size());
    QCOMPARE(m_port->sentBytes(), 0);

    const OutputCut cut = m_port->dropOutput();
    QCOMPARE(cut.sent, 0);
    QCOMPARE(cut.dropped, big.size());
    QCOMPARE(m_port->outputWaiting(), 0);
    QVERIFY(m_pty->write("\x11"));
    QCOMPARE(m_pty->read(1, 300ms), QByteArray());
    QCOMPARE(taken.count(), 0);
    // The port sends again.
    QVERIFY(m_port->output(QByteArrayView("z")));
    QCOMPARE(m_pty->read(1, 2s), QByteArray("z"));
    QVERIFY(m_port->portOpen());
}

void TestSerialPort::textInputKeepsASplitCharacter()
{
    const QByteArray bytes("\x93\xfa\x96\x7b\x8c\xea"); // 日本語
    QSignalSpy comm(m_port.get(), &SerialPort::inputWaiting);
    QString got;
    QVERIFY(m_pty->write(bytes.left(3)));
    QVERIFY(comm.wait(2000));
    got += m_port->inputText();
    QVERIFY(m_pty->write(bytes.mid(3)));
    QVERIFY(comm.wait(2000));
    got += m_port->inputText();
    QCOMPARE(got, QStringLiteral("日本語"));
}

void TestSerialPort::settingsReadBackAtTheFarEnd_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("handshaking");
    QTest::addColumn<uint>("speed");
    QTest::addColumn<bool>("twoStops");
    QTest::addColumn<bool>("rtsCts");
    QTest::addColumn<bool>("xonXoff");
    QTest::addColumn<QString>("runs"); // what the port records: a pseudo-terminal runs 8 bits, no parity

    QTest::newRow("2400 none") << "2400,N,8,1" << 0 << uint(B2400) << false << false << false << "2400,N,8,1";
    QTest::newRow("300 two stops xon")
        << "300,N,8,2" << 1 << uint(B300) << true << false << true << "300,N,8,2";
    QTest::newRow("1200 rts") << "1200,N,8,1" << 2 << uint(B1200) << false << true << false << "1200,N,8,1";
    QTest::newRow("9600 rts and xon")
        << "9600,N,8,1" << 3 << uint(B9600) << false << true << true << "9600,N,8,1";
    QTest::newRow("4800 7E2 xon") << "4800,E,7,2" << 1 << uint(B4800) << true << false << true
                                  << "4800,N,8,2";
    QTest::newRow("600 odd rts") << "600,O,8,1" << 2 << uint(B600) << false << true << false << "600,N,8,1";
    QTest::newRow("7 bits both") << "2400,N,7,2" << 3 << uint(B2400) << true << true << true << "2400,N,8,2";
}

void TestSerialPort::settingsReadBackAtTheFarEnd()
{
    QFETCH(QString, settings);
    QFETCH(int, handshaking);
    QFETCH(uint, speed);
    QFETCH(bool, twoStops);
    QFETCH(bool, rtsCts);
    QFETCH(bool, xonXoff);
    QFETCH(QString, runs);

    // Twice: the same write to a line that keeps its own format can succeed
    // once and be answered with EINVAL the next time.
    for (int i = 0; i < 2; ++i)
        QVERIFY_OK(m_port->setLine(lineOf(settings, FlowControl(handshaking))));
    const termios tio = farLine();
    QCOMPARE(uint(cfgetospeed(&tio)), speed);
    QCOMPARE(bool(tio.c_cflag & CSTOPB), twoStops);
    QCOMPARE(bool(tio.c_cflag & CRTSCTS), rtsCts);
    QCOMPARE(bool(tio.c_iflag & IXON), xonXoff);
    QCOMPARE(bool(tio.c_iflag & IXOFF), xonXoff);
    QVERIFY(!(tio.c_iflag & IXANY));
    QCOMPARE(m_port->settings(), runs);
    QCOMPARE(m_port->handshaking(), FlowControl(handshaking));
    QCOMPARE(settingsText(m_port->askedLine().settings), settings);
}

void TestSerialPort::speedsReadBackAtTheFarEnd_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("coded"); // the system has a speed code for it

    QTest::newRow("115200") << 115200 << true;
    QTest::newRow("921600") << 921600 << true;
    QTest::newRow("4000000") << 4000000 << true;
    QTest::newRow("31250") << 31250 << false;
    QTest::newRow("250000") << 250000 << false;
    QTest::newRow("9601") << 9601 << false;
    QTest::newRow("1") << 1 << false;
    QTest::newRow("12000000") << 12000000 << false;
}

void TestSerialPort::speedsReadBackAtTheFarEnd()
{
    QFETCH(int, baud);
    QFETCH(bool, coded);

    // From a rate without a code and back, the flow control going along in
    // the same write.
    QVERIFY_OK(m_port->setLine({{250000, 'N', 8, 1}, FlowControl::None}));
    QVERIFY_OK(m_port->setLine({{baud, 'N', 8, 2}, FlowControl::XonXoff}));
    const std::optional<LineSpeed> speed = lineSpeedOf(m_pty->farFd());
    QVERIFY(speed);
    QCOMPARE(speed->output, unsigned(baud));
    QCOMPARE(speed->input, unsigned(baud));
    QCOMPARE(speed->inBits, !coded);
    QVERIFY(farLine().c_cflag & CSTOPB);
    QCOMPARE(farLine().c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
    // The port reads the rate back from the line, not from what it asked.
    QCOMPARE(m_port->line().settings.baud, baud);
    QCOMPARE(m_port->askedLine(), m_port->line());
    QCOMPARE(m_port->settings(), QStringLiteral("%1,N,8,2").arg(baud));
    QVERIFY(m_port->output(QByteArrayView("at speed")));
    QCOMPARE(m_pty->read(8, 2s), QByteArray("at speed"));

    QVERIFY_OK(m_port->setLine({{9600, 'N', 8, 1}, FlowControl::None}));
    QCOMPARE(lineSpeedOf(m_pty->farFd())->output, 9600u);
    QVERIFY(!lineSpeedOf(m_pty->farFd())->inBits);
    const termios back = farLine();
    QCOMPARE(uint(cfgetospeed(&back)), uint(B9600));
}

void TestSerialPort::refusedFormatDoesNotLockTheLine()
{
    // 7 bits with even parity, then the flow control alone, then 8 bits
    // without parity: each is written, and what follows is sent.
    QVERIFY_OK(m_port->setLine(lineOf("9600,E,7,1", FlowControl::None)));
    QVERIFY_OK(m_port->setHandshaking(FlowControl::RtsCts));
    QVERIFY(farLine().c_cflag & CRTSCTS);
    QVERIFY_OK(m_port->setLine(lineOf("2400,N,8,1", FlowControl::None)));
    QCOMPARE(m_port->settings(), QStringLiteral("2400,N,8,1"));
    QCOMPARE(m_port->askedLine(), m_port->line());
    const termios tio = farLine();
    QCOMPARE(uint(cfgetospeed(&tio)), uint(B2400));
    QVERIFY(!(tio.c_cflag & CRTSCTS));
    QVERIFY(m_port->output(QByteArrayView("hello")));
    QCOMPARE(m_pty->read(5, 2s), QByteArray("hello"));
}

void TestSerialPort::failedLineWriteKeepsThePortTrue()
{
    QVERIFY(m_port->setLine(lineOf("4800,N,8,1", FlowControl::XonXoff)));
    // The far end gone and no event loop turn yet to notice it: the write
    // itself fails, with the system's reason.
    m_pty->closeFar();
    const Result set = m_port->setLine(lineOf("2400,N,8,2", FlowControl::None));
    QVERIFY(!set);
    QCOMPARE(set.detail(), QString::fromLocal8Bit(std::strerror(EIO)));
    QCOMPARE(m_port->settings(), QStringLiteral("4800,N,8,1"));
    QCOMPARE(m_port->handshaking(), FlowControl::XonXoff);
}

void TestSerialPort::farEndClosingIsReportedOnce()
{
    QSignalSpy lost(m_port.get(), &SerialPort::portLost);
    QSignalSpy comm(m_port.get(), &SerialPort::inputWaiting);
    m_pty->closeFar();
    QVERIFY(lost.wait(2000));
    QVERIFY(!m_port->portOpen());
    // Closed for good: the port holds no notifier any more, so what it had
    // queued runs before the event loop's next turn, and nothing comes later.
    const int notifications = int(comm.count());
    QVERIFY(eventLoopTurned());
    QCOMPARE(lost.count(), 1);
    QCOMPARE(comm.count(), notifications);
    const Result sent = m_port->output(QByteArrayView("x"));
    QVERIFY(!sent);
    QVERIFY(!portFailureText(m_port->deviceName(), sent.failure()).isEmpty());
}

void TestSerialPort::farEndClosingAfterBytesIsReportedOnce()
{
    // Bytes still coming as the far end goes: the reads the hang-up watch
    // wakes for as well must not hide the hang-up.
    QSignalSpy lost(m_port.get(), &SerialPort::portLost);
    QByteArray got;
    connect(m_port.get(), &SerialPort::inputWaiting, this, [&] { got += m_port->inputBytes(); });
    const QByteArray bytes(4000, 'x');
    QVERIFY(m_pty->write(bytes));
    QTRY_VERIFY(!got.isEmpty());
    QVERIFY(m_pty->write(bytes));
    m_pty->closeFar();
    QVERIFY(lost.wait(2000));
    QVERIFY(!m_port->portOpen());
    QVERIFY(eventLoopTurned());
    QCOMPARE(lost.count(), 1);
}

void TestSerialPort::missingDeviceFailsWithTheReason()
{
    QtSerialPort missing(QStringLiteral("/dev/korvela-no-such-device"));
    const Result opened = missing.setPortOpen(true);
    QVERIFY(!opened);
    QCOMPARE(opened.cause(), Cause::NotFound);
    QVERIFY(!missing.portOpen());
    QVERIFY(!opened.detail().isEmpty());
    const Result sent = missing.output(QByteArrayView("x"));
    QVERIFY(!sent);
    QCOMPARE(sent.cause(), Cause::Closed);
    QVERIFY(portFailureText(missing.deviceName(), sent.failure())
                .contains(QLatin1String("/dev/korvela-no-such-device")));
}

void TestSerialPort::lineHeldByAnotherPortIsBusy()
{
    // The port of init() holds the line and its lock file: a second one is
    // refused for the lock, which the system itself would not refuse.
    QtSerialPort second(m_pty->devicePath());
    const Result opened = second.setPortOpen(true);
    QVERIFY(!opened);
    QCOMPARE(opened.cause(), Cause::Busy);
    QVERIFY(!opened.detail().isEmpty());
    QVERIFY(m_port->portOpen());
}

void TestSerialPort::lineHeldUnderAnotherNameIsBusy()
{
    // The port of init() holds the line; a second one on a link to it finds
    // the same lock, and is told who holds it. The lock is named after the
    // device, whichever name the port was given.
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("line"));
    QVERIFY(placeLink(link, m_pty->devicePath()));
    QVERIFY(!anyExists(lockFilePaths(link)));
    QtSerialPort second(link);
    const Result opened = second.setPortOpen(true);
    QCOMPARE(opened.cause(), Cause::Busy);
    QCOMPARE(opened.failure().holderPid, qint64(::getpid()));
    QCOMPARE(opened.failure().holder, ownName());
    QCOMPARE(second.deviceName(), link);
    QVERIFY(!anyExists(lockFilePaths(link)));
    const QString told = openFailureText(link, opened.failure());
    QVERIFY2(told.startsWith(QStringLiteral("シリアルポート %1 を開けません: ").arg(link)), qPrintable(told));
    QVERIFY2(told.endsWith(QStringLiteral("プログラム %1 (プロセス %2) がこのポートを使っています。")
                               .arg(ownName())
                               .arg(::getpid())),
             qPrintable(told));
    QVERIFY(m_port->portOpen());

    // Opened through the link, the port keeps the link's name and locks the
    // device; the device's own name is refused then.
    QVERIFY(m_port->setPortOpen(false));
    QVERIFY_OK(second.setPortOpen(true));
    QVERIFY(anyExists(lockFilePaths(m_pty->devicePath())));
    QCOMPARE(second.deviceName(), link);
    QCOMPARE(m_port->setPortOpen(true).cause(), Cause::Busy);
    QVERIFY(second.setPortOpen(false));
    QVERIFY(!anyExists(lockFilePaths(m_pty->devicePath())));
}

void TestSerialPort::lineHeldIsBusyForAnOrdinaryUser_data()
{
    QTest::addColumn<bool>("lockFile");
    // The lock file names the holder; without it (removed, or a program
    // that keeps none), the line itself is held exclusively.
    QTest::newRow("held by its lock file") << true;
    QTest::newRow("held by the line alone") << false;
}

void TestSerialPort::lineHeldIsBusyForAnOrdinaryUser()
{
    QFETCH(bool, lockFile);
    const QByteArray path = QFile::encodeName(m_pty->devicePath());
    QCOMPARE(::chmod(path.constData(), 0666), 0);
    if (!lockFile) {
        for (const QString &lock : lockFilePaths(m_pty->devicePath()))
            QFile::remove(lock);
    }
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("line"));
    QVERIFY(placeLink(link, m_pty->devicePath()));
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const std::optional<QByteArray> said = asNobody([&link] {
        QtSerialPort second(link);
        const Result opened = second.setPortOpen(true);
        return opened
            ? QByteArray("opened")
            : QByteArray::number(int(opened.cause())) + ' ' + QByteArray::number(opened.failure().holderPid);
    });
    if (!said)
        QSKIP("needs root and the user nobody");
    QCOMPARE(*said,
             QByteArray::number(int(Cause::Busy)) + ' ' + QByteArray::number(lockFile ? ::getpid() : -1));
    QVERIFY(m_port->portOpen());
}

void TestSerialPort::longPathOpensOrSaysItsReason_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("reason"); // empty: it opens
    // A lock file named after the link would be longer than a name may be.
    QTest::newRow("a link of 266 characters") << 266 << QString();
    QTest::newRow("a path longer than the system follows")
        << 5000 << QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
}

void TestSerialPort::longPathOpensOrSaysItsReason()
{
    QFETCH(int, length);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // Folders of 200 characters down to the length, the link last.
    QString at = dir.path();
    while (length - at.size() - 1 > 200) {
        at += u'/' + QString(199, u'f');
        if (length <= PATH_MAX)
            QVERIFY(QDir().mkdir(at));
    }
    const QString link = at + u'/' + QString(length - at.size() - 1, u'l');
    QCOMPARE(link.size(), length);
    if (length <= PATH_MAX)
        QVERIFY(placeLink(link, m_pty->devicePath()));
    QVERIFY(m_port->setPortOpen(false));

    QtSerialPort port(link);
    const Result opened = port.setPortOpen(true);
    if (reason.isEmpty()) {
        QVERIFY_OK(opened);
        QVERIFY(port.output(QByteArrayView("x")));
        QCOMPARE(m_pty->read(1, 2s), QByteArray("x"));
        return;
    }
    QVERIFY(!opened);
    QCOMPARE(opened.detail(), reason);
    QVERIFY(opened.cause() != Cause::Busy);
    QCOMPARE(openFailureHint(opened.failure()), QString());
}

void TestSerialPort::busyLineLostToAHangUpSaysSo()
{
    // The far end streams bytes and closes: the loss is a hang-up, whichever
    // call meets it first. A read that would block is no reason, and a write
    // that meets the closed line says EIO, which is not what happened. Every
    // other round the port is sending too, with the event loop running.
    for (int round = 0; round < 8; ++round) {
        const bool sending = round % 2 == 1;
        PtyPair pty;
        QVERIFY(pty.isValid());
        QtSerialPort port(pty.devicePath());
        QVERIFY_OK(port.setPortOpen(true));
        QSignalSpy lost(&port, &SerialPort::portLost);
        std::thread device([&pty, sending] {
            pty.write(QByteArray(256 * 1024, 'x'));
            // Takes some of what the port sends, so that its writes go on.
            for (int i = 0; sending && i < 20; ++i)
                pty.read(4096, 5ms);
            pty.closeFar();
        });
        for (int i = 0; sending && i < 50 && port.portOpen(); ++i)
            (void)port.output(QByteArray(64 * 1024, 'y'));
        const bool heard = !lost.isEmpty() || lost.wait(10000);
        device.join();
        QVERIFY(heard);
        QCOMPARE(lost.size(), 1);
        const Failure failure = lost.first().at(0).value<Failure>();
        QCOMPARE(failure.cause, Cause::Lost);
        QVERIFY2(failure.hangUp, qPrintable(failure.detail));
        QCOMPARE(failure.detail, QString());
    }
}

void TestSerialPort::resourceErrorOnALineThatAnswersIsNoLoss()
{
    // QSerialPort raises ResourceError for a read that would block as for a
    // line gone; the line still answers, so the port stays open and reads.
    auto *serial = m_port->findChild<QSerialPort *>();
    QVERIFY(serial);
    QSignalSpy lost(m_port.get(), &SerialPort::portLost);
    emit serial->errorOccurred(QSerialPort::ResourceError);
    QVERIFY(m_port->portOpen());
    QVERIFY(m_pty->write("still"));
    QByteArray got;
    QTRY_COMPARE(got += m_port->inputBytes(), QByteArray("still"));
    QCOMPARE(lost.size(), 0);
}

void TestSerialPort::refusedUserIsToldTheDevicesGroup_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("groupMayUse");
    QTest::newRow("dialout, 660") << "dialout" << 0660 << true;
    QTest::newRow("root, 600") << "root" << 0600 << false;
    QTest::newRow("dialout, 640") << "dialout" << 0640 << false;
}

void TestSerialPort::refusedUserIsToldTheDevicesGroup()
{
    // The line is opened by the user nobody and refused for the device's
    // permissions; root would pass them.
    QFETCH(QString, group);
    QFETCH(int, mode);
    QFETCH(bool, groupMayUse);
    const ::group *owner = ::getgrnam(qPrintable(group));
    if (!owner)
        QSKIP("needs the group");
    QVERIFY(m_port->setPortOpen(false));
    const QByteArray path = QFile::encodeName(m_pty->devicePath());
    QCOMPARE(::chown(path.constData(), 0, owner->gr_gid), 0);
    QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
    const std::optional<QByteArray> said = asNobody([this] {
        QtSerialPort refused(m_pty->devicePath());
        const Result opened = refused.setPortOpen(true);
        return opened ? QByteArray("opened")
                      : QByteArray::number(int(opened.cause())) + ' ' +
                (opened.failure().groupMayUse ? "may " : "may-not ") + opened.failure().group.toUtf8();
    });
    if (!said)
        QSKIP("needs root and the user nobody");
    QCOMPARE(*said,
             QByteArray::number(int(Cause::PermissionDenied)) + ' ' + (groupMayUse ? "may " : "may-not ") +
                 group.toUtf8());
}

void TestSerialPort::pathThatIsNoLineIsRefusedWithTheReason_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("detail"); // what the operator is told; %1: the test's folder
    const int notLine = int(Cause::NotSerialLine);
    QTest::newRow("folder") << "folder" << notLine << "フォルダ";
    QTest::newRow("link to a folder") << "link to folder" << notLine << "フォルダ";
    QTest::newRow("plain file") << "file" << notLine << "通常のファイル";
    QTest::newRow("FIFO") << "fifo" << notLine << "FIFO (名前付きパイプ)";
    QTest::newRow("/dev/null") << "/dev/null" << notLine << "端末以外の文字デバイス";
    QTest::newRow("link to nothing") << "dangling" << int(Cause::NotFound) << "リンク先 %1/gone がありません";
    // The name at the end of the chain is the one missing.
    QTest::newRow("links to nothing")
        << "dangling chain" << int(Cause::NotFound) << "リンク先 %1/gone がありません";
}

void TestSerialPort::pathThatIsNoLineIsRefusedWithTheReason()
{
    QFETCH(QString, what);
    QFETCH(int, cause);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();
    const QByteArray at = QFile::encodeName(folder);
    QString device = folder + QStringLiteral("/line");
    const QByteArray line = QFile::encodeName(device);
    if (what == u"folder") {
        device = folder;
    } else if (what == u"link to folder") {
        QCOMPARE(::symlink(at.constData(), line.constData()), 0);
    } else if (what == u"file") {
        put(device, "not a line");
    } else if (what == u"fifo") {
        QCOMPARE(::mkfifo(line.constData(), 0600), 0);
    } else if (what == u"dangling") {
        QCOMPARE(::symlink("gone", line.constData()), 0);
    } else if (what == u"dangling chain") {
        QCOMPARE(::symlink((at + "/gone").constData(), (at + "/middle").constData()), 0);
        QCOMPARE(::symlink("middle", line.constData()), 0);
    } else {
        device = what;
    }

    QtSerialPort port(device);
    const Result opened = port.setPortOpen(true);
    QCOMPARE(opened.cause(), Cause(cause));
    const QString told = openFailureText(device, opened.failure());
    QVERIFY2(told.contains(detail.arg(folder)), qPrintable(told));
    QVERIFY(!port.portOpen());
    QVERIFY(!anyExists(lockFilePaths(device)));
}

void TestSerialPort::pseudoTerminalHasNoModemLines()
{
    // A pseudo-terminal answers every modem-line request with an error: the
    // line has none, which is no loss and nothing to report.
    QSignalSpy changed(m_port.get(), &SerialPort::modemLinesChanged);
    QSignalSpy lost(m_port.get(), &SerialPort::portLost);
    QCOMPARE(m_port->modemLines(), std::nullopt);
    for (const OutputLine line : {OutputLine::Dtr, OutputLine::Rts}) {
        QCOMPARE(m_port->outputLine(line), std::nullopt);
        for (const bool on : {true, false})
            QCOMPARE(m_port->setOutputLine(line, on).cause(), Cause::NoModemLines);
    }
    QVERIFY(m_port->output(QByteArrayView("still")));
    QCOMPARE(m_pty->read(5, 2s), QByteArray("still"));

    QVERIFY(m_port->setPortOpen(false));
    QCOMPARE(m_port->modemLines(), std::nullopt);
    QCOMPARE(m_port->outputLine(OutputLine::Dtr), std::nullopt);
    QCOMPARE(m_port->setOutputLine(OutputLine::Rts, true).cause(), Cause::Closed);
    QCOMPARE(m_port->sendBreak(10).cause(), Cause::Closed);
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(lost.count(), 0);
}

void TestSerialPort::breakRunsItsTimeWithoutHoldingTheWindow()
{
    // A pseudo-terminal takes the break and its far end sees nothing of it:
    // the line goes on carrying bytes.
    QSignalSpy ended(m_port.get(), &SerialPort::breakEnded);
    QVERIFY_OK(m_port->sendBreak(50));
    QVERIFY(m_port->breakUnderWay());
    QCOMPARE(m_port->sendBreak(50).cause(), Cause::Breaking);
    QCOMPARE(ended.count(), 0);
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.count(), 1);
    QVERIFY(!m_port->breakUnderWay());
    QVERIFY_OK(m_port->sendBreak(0));
    QVERIFY(ended.wait(5000));
    QCOMPARE(ended.count(), 2);
    QVERIFY(m_port->output(QByteArrayView("after")));
    QCOMPARE(m_pty->read(5, 2s), QByteArray("after"));
}

void TestSerialPort::breakUnderWayEndsWithTheLine_data()
{
    QTest::addColumn<bool>("lost");
    QTest::newRow("the port closed") << false;
    QTest::newRow("the line lost") << true;
}

void TestSerialPort::breakUnderWayEndsWithTheLine()
{
    QFETCH(bool, lost);
    QStringList heard;
    connect(m_port.get(), &SerialPort::breakEnded, this, [&] {
        heard << (m_port->portOpen() ? QStringLiteral("ended, open") : QStringLiteral("ended, closed"));
    });
    connect(m_port.get(), &SerialPort::portLost, this, [&] { heard << QStringLiteral("lost"); });
    // A minute: returning at once is the port's, not the break's, doing.
    QVERIFY_OK(m_port->sendBreak(60000));
    if (lost) {
        m_pty->closeFar();
        QTRY_VERIFY(!heard.isEmpty());
    } else {
        QVERIFY_OK(m_port->setPortOpen(false));
    }
    QCoreApplication::processEvents();
    const QStringList expected = lost ? QStringList{"ended, closed", "lost"} : QStringList{"ended, closed"};
    QCOMPARE(heard, expected);
    QVERIFY(!m_port->breakUnderWay());
    QCOMPARE(m_port->sendBreak(10).cause(), Cause::Closed);
}

void TestSerialPort::countsAreTheBytesThatCrossedOnEveryDevice()
{
    QSignalSpy counts(m_port.get(), &SerialPort::countsChanged);
    QSignalSpy comm(m_port.get(), &SerialPort::inputWaiting);
    QCOMPARE(m_port->receivedBytes(), 0);
    QCOMPARE(m_port->sentBytes(), 0);

    // Text: code page 932 counts its bytes, a character split between reads
    // as well.
    QVERIFY(m_pty->write("\x93\xfa\x96"));
    QVERIFY(comm.wait(2000));
    QString text = m_port->inputText();
    QCOMPARE(m_port->receivedBytes(), 3);
    QVERIFY(m_pty->write("\x7b"
                         "ab"));
    QTRY_VERIFY((text += m_port->inputText()).size() >= 4);
    QCOMPARE(text, QStringLiteral("日本ab"));
    QCOMPARE(m_port->receivedBytes(), 6);
    QVERIFY(m_port->outputText(u"日本"));
    QCOMPARE(m_port->sentBytes(), 4);
    QCOMPARE(m_pty->read(4, 2s).size(), 4);

    // Binary.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QVERIFY(m_pty->write(all));
    QByteArray got;
    QTRY_VERIFY((got += m_port->inputBytes()).size() >= all.size());
    QCOMPARE(got, all);
    QCOMPARE(m_port->receivedBytes(), 6 + 256);
    QVERIFY(m_port->output(all));
    QCOMPARE(m_port->sentBytes(), 4 + 256);
    QCOMPARE(m_pty->read(256, 2s), all);

    // Closed, then opened on another device: the counts go on, and the
    // first device's lock file is gone.
    const QString first = m_pty->devicePath();
    QVERIFY(anyExists(lockFilePaths(first)));
    PtyPair other;
    QVERIFY(other.isValid());
    m_port->setDeviceName(other.devicePath());
    QCOMPARE(m_port->deviceName(), first);
    QVERIFY_OK(m_port->setPortOpen(false));
    QVERIFY(!anyExists(lockFilePaths(first)));
    m_port->setDeviceName(other.devicePath());
    QCOMPARE(m_port->deviceName(), other.devicePath());
    QVERIFY_OK(m_port->setPortOpen(true));
    QVERIFY(anyExists(lockFilePaths(other.devicePath())));
    QVERIFY(!anyExists(lockFilePaths(first)));
    QVERIFY(other.write("xyz"));
    got.clear();
    QTRY_VERIFY((got += m_port->inputBytes()).size() >= 3);
    QCOMPARE(got, QByteArray("xyz"));
    QVERIFY(m_port->output(QByteArrayView("12")));
    QCOMPARE(other.read(2, 2s), QByteArray("12"));
    QCOMPARE(m_port->receivedBytes(), 6 + 256 + 3);
    QCOMPARE(m_port->sentBytes(), 4 + 256 + 2);
    // Each read and each output that moved bytes said so, and only those.
    QVERIFY(counts.count() >= 7);
    const qsizetype said = counts.count();
    QVERIFY(m_port->inputBytes().isEmpty());
    QCOMPARE(counts.count(), said);
    QVERIFY(m_port->setPortOpen(false));
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serial_port.moc"
