/*
 * Runs the built program as a child process against a pseudo-terminal and checks which line
 * settings it applies at its start and what it leaves in its settings file at its end. A test puts
 * a file (or a folder) at the settings path, starts the program, and polls the device end until
 * the line reads as expected. It then calls stop(), which ends the program and collects its error
 * output; toldLines() and the reading back of the settings make sense only after that. The
 * pseudo-terminal, configuration folder and link are made anew for each test function and data
 * row.
 */
#include "platform/line_settings.h"
#include "platform/remembered_settings.h"
#include "tests/support/files.h"
#include "tests/support/line_speed.h"
#include "tests/support/lock_files.h"
#include "tests/support/program_environment.h"
#include "tests/support/pty_pair.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <termios.h>

namespace {

// A line as the device end reads it: "2400,N,8,2 rts/cts".
QString described(const LineState &line)
{
    // Indexed by the value of `handshaking`, so the order here must follow that enumeration, and a
    // value added there needs a name here.
    const char *flows[] = {"none", "xon/xoff", "rts/cts", "xon/xoff+rts/cts"};
    return settingsText(line.settings) + u' ' + QLatin1String(flows[int(line.handshaking)]);
}

} // namespace

// The real program on a pseudo-terminal, reached by a link as
// `korvela-device --link` gives it, with a configuration folder of the
// test's own: it starts with the settings the last run left, and keeps them
// again when it ends.
class TestRememberedStart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsOnTheLastDevice();
    void namedDeviceOpensWithTheRememberedLine();
    void defaultsNeitherReadNorWrite();
    void troubledFileGivesOneLine_data();
    void troubledFileGivesOneLine();

private:
    QString settingsPath() const { return m_config->filePath(QStringLiteral("korvela/korvela.conf")); }
    void writeSettings(const QByteArray &text)
    {
        // A new configuration folder has no "korvela" folder in it, and creating a file does not
        // create the folders above it.
        QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).absolutePath()));
        put(settingsPath(), text);
    }
    void start(const QStringList &arguments);
    // What the device end reads of the line.
    QString farLine() const;
    // SIGTERM, as a session's end sends: the program ends as by "終了".
    void stop();
    // The lines the program itself wrote on the terminal (Qt's own warnings
    // are not among them).
    QStringList toldLines() const;

    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<QTemporaryDir> m_config;
    QString m_link;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_errors;
};

void TestRememberedStart::init()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY(m_pty->isValid());
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    m_link = m_config->filePath(QStringLiteral("line"));
    QVERIFY(placeLink(m_link, m_pty->devicePath()));
    // Without this, a test that fails before stop() has read anything would leave the last test's
    // output for toldLines().
    m_errors.clear();
}

void TestRememberedStart::cleanup()
{
    // A failed check returns from the test early, possibly before stop(), and the program is then
    // still running. After a complete stop() this is passed over.
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished(5000);
    }
    m_program.reset();
    // A killed program has no chance to remove its own lock files, so they are removed here, once
    // it is gone.
    for (const QString &path : lockFilePaths(m_link))
        QFile::remove(path);
}

void TestRememberedStart::start(const QStringList &arguments)
{
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(programEnvironment(m_config->path()));
    m_program->start(QStringLiteral(KORVELA_PROGRAM_PATH), arguments);
    QVERIFY(m_program->waitForStarted(5000));
}

QString TestRememberedStart::farLine() const
{
    termios tio{};
    const std::optional<LineSpeed> speed = lineSpeedOf(m_pty->farFd());
    // The attributes are read first, as `tio` is filled by that call. If either reading fails, the
    // text matches no expected line, so a polling comparison tries again until its time is up.
    return m_pty->farAttributes(&tio) && speed ? described(readTermios(tio, int(speed->output)))
                                               : QStringLiteral("<unreadable>");
}

void TestRememberedStart::stop()
{
    QCOMPARE(::kill(pid_t(m_program->processId()), SIGTERM), 0);
    QVERIFY(m_program->waitForFinished(10000));
    m_errors = m_program->readAllStandardError();
    // Death by the signal itself would be reported as CrashExit: this shows that the program
    // caught SIGTERM and ended on its own.
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
}

QStringList TestRememberedStart::toldLines() const
{
    QStringList told;
    for (const QString &line : QString::fromUtf8(m_errors).split(u'\n')) {
        if (line.startsWith(QStringLiteral("korvela: ")))
            told << line;
    }
    return told;
}

void TestRememberedStart::startsOnTheLastDevice()
{
    writeSettings("[line]\ndevice=" + m_link.toUtf8() + "\nbaud=2400\nstopBits=2\nflowControl=rts/cts\n");
    // No argument, so the device can come only from the file. Parity and data bits are not in the
    // file either: the N and 8 expected below are defaults.
    start({});
    QTRY_COMPARE_WITH_TIMEOUT(farLine(), QStringLiteral("2400,N,8,2 rts/cts"), 10000);
    stop();
    QCOMPARE(toldLines(), QStringList());

    // The end kept them again, with the windows' places.
    const RememberedLoad kept = SettingsStore(settingsPath()).load({});
    QVERIFY(!kept.troubled());
    QCOMPARE(kept.values.device, m_link);
    QCOMPARE(kept.values.line, (LineState{{2400, 'N', 8, 2}, FlowControl::RtsCts}));
    // The file written above had no window places, so finding one proves that the program wrote
    // the file anew.
    QVERIFY(kept.values.mainWindow);
}

void TestRememberedStart::namedDeviceOpensWithTheRememberedLine()
{
    writeSettings("[line]\ndevice=/dev/korvela-no-such-device\nbaud=1200\nflowControl=xon/xoff\n");
    // The remembered device does not exist; the argument replaces it, while speed and flow control
    // still come from the file.
    start({m_link});
    QTRY_COMPARE_WITH_TIMEOUT(farLine(), QStringLiteral("1200,N,8,1 xon/xoff"), 10000);
    stop();
    // The device named is the last one now.
    const RememberedLoad kept = SettingsStore(settingsPath()).load({});
    QCOMPARE(kept.values.device, m_link);
    QCOMPARE(kept.values.line.settings.baud, 1200);
}

void TestRememberedStart::defaultsNeitherReadNorWrite()
{
    const QByteArray text = "[line]\ndevice=" + m_link.toUtf8() + "\nbaud=2400\nstopBits=2\n";
    writeSettings(text);
    // A file rewritten with the same bytes would pass a comparison of contents; a time set back by
    // a day shows the rewriting too.
    const QDateTime earlier = QDateTime::currentDateTime().addDays(-1);
    {
        QFile file(settingsPath());
        // ReadWrite keeps the contents, where WriteOnly alone would empty the file.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(earlier, QFileDevice::FileModificationTime));
    }
    const QStringList before = QDir(QFileInfo(settingsPath()).absolutePath()).entryList(QDir::AllEntries);

    start({QStringLiteral("--defaults"), m_link});
    QTRY_COMPARE_WITH_TIMEOUT(farLine(), QStringLiteral("9600,N,8,1 none"), 10000);
    stop();
    QCOMPARE(toldLines(), QStringList());
    QCOMPARE(contents(settingsPath()), text);
    QCOMPARE(QFileInfo(settingsPath()).lastModified(), earlier);
    QCOMPARE(QDir(QFileInfo(settingsPath()).absolutePath()).entryList(QDir::AllEntries), before);
}

void TestRememberedStart::troubledFileGivesOneLine_data()
{
    QTest::addColumn<QByteArray>("file"); // "/" for a folder at the file's name
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("replaced"); // by a good file at the end

    // Each value on its own: the stop bits stay.
    QTest::newRow("a value it cannot use")
        << QByteArray("[line]\nbaud=abc\nstopBits=2\n") << "9600,N,8,2 none"
        << "の次の値は使えないため、設計どおりにします: line/baud=abc" << true;
    // The heading lacks its bracket, so the whole file is refused: baud=2400 is not used, where
    // the row above loses just its bad value.
    QTest::newRow("not a settings file") << QByteArray("[line\nbaud=2400\n") << "9600,N,8,1 none"
                                         << "は設定ファイルの形式ではないため" << true;
    QTest::newRow("a folder at its name") << QByteArray("/") << "9600,N,8,1 none"
                                          << "を読めないため、設計どおりの設定で始めます" << false;
}

void TestRememberedStart::troubledFileGivesOneLine()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, line);
    QFETCH(QString, told);
    QFETCH(bool, replaced);
    if (file == "/")
        QVERIFY(QDir().mkpath(settingsPath()));
    else
        writeSettings(file);

    // None of the files names a device, so it is given here.
    start({m_link});
    QTRY_COMPARE_WITH_TIMEOUT(farLine(), line, 10000);
    stop();
    const QStringList lines = toldLines();
    // Checked before first() is called, which needs a list that is not empty.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("korvela: 設定ファイル %1 ").arg(settingsPath())) &&
                 lines.first().contains(told),
             qPrintable(lines.first()));

    const RememberedLoad kept = SettingsStore(settingsPath()).load({});
    QCOMPARE(!kept.troubled(), replaced);
    if (replaced)
        QCOMPARE(described(kept.values.line), line);
    else
        QVERIFY(QFileInfo(settingsPath()).isDir());
}

QTEST_GUILESS_MAIN(TestRememberedStart)
#include "tst_remembered_start.moc"
