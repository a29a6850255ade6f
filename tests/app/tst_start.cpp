#include "platform/line_record.h"
#include "tests/support/files.h"
#include "tests/support/line_speed.h"
#include "tests/support/lock_files.h"
#include "tests/support/program_environment.h"
#include "tests/support/pty_pair.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The real program started from its command line: at the speed asked for,
// and where it cannot run its window, where it says why and ends with
// status 1, with no signal and no lock file left behind.
class TestStart : public QObject
{
    Q_OBJECT

private slots:
    void startsAtTheSpeedAskedFor_data();
    void startsAtTheSpeedAskedFor();
    void tooFewDescriptors_data();
    void tooFewDescriptors();
    void recordFileCannotBeOpened_data();
    void recordFileCannotBeOpened();
};

void TestStart::startsAtTheSpeedAskedFor_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("inBits"); // a rate without a speed code of its own
    QTest::newRow("115200") << 115200 << false;
    QTest::newRow("31250") << 31250 << true;
    QTest::newRow("2400, a designed one") << 2400 << false;
}

void TestStart::startsAtTheSpeedAskedFor()
{
    QFETCH(int, speed);
    QFETCH(bool, inBits);
    PtyPair pty;
    QVERIFY(pty.isValid());
    QVERIFY(lineSpeedOf(pty.farFd())->output != unsigned(speed));
    const QStringList locks = lockFilePaths(pty.devicePath());
    for (const QString &path : locks)
        QFile::remove(path);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(KORVELA_PROGRAM_PATH),
                  {QStringLiteral("--speed"), QString::number(speed), pty.devicePath()});
    QVERIFY(program.waitForStarted(5000));
    // The device end reads the speed once the program has opened the line.
    const bool atSpeed = QTest::qWaitFor(
        [&] {
            return (anyExists(locks) && lineSpeedOf(pty.farFd())->output == unsigned(speed)) ||
                program.state() != QProcess::Running;
        },
        10000);
    QVERIFY2(atSpeed && program.state() == QProcess::Running, qPrintable(program.readAllStandardError()));
    QCOMPARE(lineSpeedOf(pty.farFd())->input, unsigned(speed));
    QCOMPARE(lineSpeedOf(pty.farFd())->inBits, inBits);

    QCOMPARE(::kill(pid_t(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(!errors.contains(QStringLiteral("korvela:")), qPrintable(errors));
    QVERIFY2(!anyExists(locks), qPrintable(locks.join(u' ')));
}

void TestStart::tooFewDescriptors_data()
{
    QTest::addColumn<int>("limit");
    // The program would run out as it paints, or at once.
    QTest::newRow("16") << 16;
    QTest::newRow("13") << 13;
}

void TestStart::tooFewDescriptors()
{
    QFETCH(int, limit);
    PtyPair pty;
    QVERIFY(pty.isValid());
    // The pseudo-terminal is ours alone, so a lock for its name is stale,
    // left by an earlier program on a terminal of the same number.
    const QStringList locks = lockFilePaths(pty.devicePath());
    auto removeLocks = [&] {
        for (const QString &path : locks)
            QFile::remove(path);
    };
    removeLocks();

    QTemporaryDir config;
    QProcess program;
    program.setProcessEnvironment(programEnvironment(config.path()));
    program.start(QStringLiteral("/bin/bash"),
                  {QStringLiteral("-c"), QStringLiteral("ulimit -n %1; exec \"$0\" \"$1\"").arg(limit),
                   QStringLiteral(KORVELA_PROGRAM_PATH), pty.devicePath()});
    const bool ended = program.waitForFinished(10000);
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    const bool locked = anyExists(locks);
    removeLocks();
    QVERIFY2(ended, "still running");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(
        errors.contains(QStringLiteral("korvela: 開けるファイルの数が足りないため、起動できません (上限 %1、")
                            .arg(limit)),
        qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("ulimit -n で上限を")), qPrintable(errors));
    QVERIFY2(!locked, qPrintable(locks.join(u' ')));
}

void TestStart::recordFileCannotBeOpened_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // after "ファイル FILE "
    QTest::addColumn<bool>("held");      // another record holds the file
    QTest::newRow("no such folder") << "no/such/folder/line.bin"
                                    << "を開けません: " << false;
    QTest::newRow("held by another record") << "line.bin"
                                            << "には別の記録が書き込んでいます" << true;
}

// --record names a file that cannot be opened: said on the terminal before
// any window, and the port is not opened.
void TestStart::recordFileCannotBeOpened()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(bool, held);
    PtyPair pty;
    QVERIFY(pty.isValid());
    const QStringList locks = lockFilePaths(pty.devicePath());
    for (const QString &path : locks)
        QFile::remove(path);
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    // As another program's record would hold it.
    std::unique_ptr<LineRecord> other;
    if (held) {
        ResultOf<std::unique_ptr<LineRecord>> opened = LineRecord::open(file, LineRecord::Opening::Replace);
        QVERIFY(opened);
        other = std::move(opened).value();
        other->append("theirs");
        other->flush();
    }

    QProcess program;
    program.setProcessEnvironment(programEnvironment(dir.path()));
    program.start(QStringLiteral(KORVELA_PROGRAM_PATH), {QStringLiteral("--record"), file, pty.devicePath()});
    const bool ended = program.waitForFinished(10000);
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    QVERIFY2(ended, "still running");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(
        errors.contains(QStringLiteral("korvela: 記録を始められません: ファイル %1 ").arg(file) + reason),
        qPrintable(errors));
    QVERIFY2(!anyExists(locks), qPrintable(locks.join(u' ')));
    if (held)
        QCOMPARE(contents(file), QByteArray("theirs"));
}

QTEST_GUILESS_MAIN(TestStart)
#include "tst_start.moc"
