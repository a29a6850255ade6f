#include "tests/support/lock_files.h"
#include "tests/support/program_environment.h"
#include "tests/support/pty_pair.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real program started where it cannot run its window: it says why and
// ends with status 1, with no signal and no lock file left behind.
class TestStart : public QObject
{
    Q_OBJECT

private slots:
    void tooFewDescriptors_data();
    void tooFewDescriptors();
    void recordFileCannotBeOpened();
};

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

// --record names a file that cannot be opened: said on the terminal before
// any window, and the port is not opened.
void TestStart::recordFileCannotBeOpened()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    const QStringList locks = lockFilePaths(pty.devicePath());
    for (const QString &path : locks)
        QFile::remove(path);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("no/such/folder/line.bin"));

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
    QVERIFY2(errors.contains(
                 QStringLiteral("korvela: 記録を始められません: ファイル %1 を開けません: ").arg(file)),
             qPrintable(errors));
    QVERIFY2(!anyExists(locks), qPrintable(locks.join(u' ')));
}

QTEST_GUILESS_MAIN(TestStart)
#include "tst_start.moc"
