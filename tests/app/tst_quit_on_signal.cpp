#include "tests/support/files.h"
#include "tests/support/lock_files.h"
#include "tests/support/program_environment.h"
#include "tests/support/pty_pair.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The real program on a pseudo-terminal, ended by a signal as a session's end
// or `kill` would end it.
class TestQuitOnSignal : public QObject
{
    Q_OBJECT

private slots:
    void signalEndsCleanly_data()
    {
        QTest::addColumn<int>("signalNumber");
        // The record's file removed just before: the end makes it again.
        QTest::addColumn<bool>("removed");
        QTest::newRow("SIGTERM") << SIGTERM << false;
        QTest::newRow("SIGINT") << SIGINT << false;
        QTest::newRow("SIGHUP") << SIGHUP << false;
        QTest::newRow("SIGTERM, the record's file removed") << SIGTERM << true;
    }
    void signalEndsCleanly()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, removed);
        PtyPair pty;
        QVERIFY(pty.isValid());
        // The pseudo-terminal is ours alone, so a lock for its name is stale,
        // left by an earlier program on a terminal of the same number.
        const QStringList locks = lockFilePaths(pty.devicePath());
        for (const QString &path : locks)
            QFile::remove(path);

        // A record runs too: the end closes it with every byte taken in it.
        QTemporaryDir dir;
        QProcess program;
        program.setProcessEnvironment(programEnvironment(dir.path()));
        const QString record = dir.filePath(QStringLiteral("line.bin"));
        program.start(KORVELA_PROGRAM_PATH, {QStringLiteral("--record"), record, pty.devicePath()});
        QVERIFY(program.waitForStarted(5000));

        // The lock file shows the port is open.
        const bool opened =
            QTest::qWaitFor([&] { return anyExists(locks) || program.state() != QProcess::Running; }, 10000);
        QVERIFY2(opened && anyExists(locks), qPrintable(program.readAllStandardError()));
        // A line from the device while the program runs; it is received, not
        // lost: the signal comes once the record holds it, so the end must
        // keep what the program took in.
        QVERIFY(pty.write("hello\r\n"));
        QTRY_COMPARE_WITH_TIMEOUT(contents(record), QByteArray("hello\r\n"), 10000);

        if (removed)
            QVERIFY(QFile::remove(record));
        QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(!anyExists(locks), qPrintable(locks.join(u' ')));
        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QCOMPARE(recorded.readAll(), QByteArray("hello\r\n"));
    }

    // A missing device is reported in a box that waits for the operator; the
    // signal still ends the program.
    void signalEndsWhileMessageWaits()
    {
        QTemporaryDir config;
        QProcess program;
        program.setProcessEnvironment(programEnvironment(config.path()));
        program.start(KORVELA_PROGRAM_PATH, {"/dev/korvela-no-such-device"});
        QVERIFY(program.waitForStarted(5000));
        // Long enough for the box to be up; the program must not end by itself.
        QVERIFY(!program.waitForFinished(1500));

        QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestQuitOnSignal)
#include "tst_quit_on_signal.moc"
