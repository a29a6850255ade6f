/*
 * Checks the program's command line at two levels: argument lists go straight to
 * parseCommandLine() and displayFound() in this process, and the built program is run as a child
 * process for its output and exit status. The table-driven tests come in pairs: Qt Test calls the
 * slot ending in _data once to fill a table, then runs the slot of the same name once for each
 * row. The in-process tests put a program name in front of the arguments, as in argv, before
 * parsing. displayFound() changes this process's environment and must put it back, while program()
 * changes only a copy that it gives to the child.
 */
#include "app/command_line.h"
#include "version.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Lets the enum be a column type: Qt Test stores each cell by its meta type, and QFETCH reads it
// back the same way. It has to stand outside the class, at global scope.
Q_DECLARE_METATYPE(CommandLine::Action)

// The program's command line: what each argument list asks for, and the
// built program's answers on its standard output, error and exit status.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void recordOption_data();
    void recordOption();
    void speedOption_data();
    void speedOption();
    void defaultsOption();
    void displayFound_data();
    void displayFound();
    void program_data();
    void program();
};

// Each row gives an argument list without the program name and what the parser should make of it.
// For a refused row, errorNames is a piece of text that the message must contain; the other rows
// expect no message at all.
void TestCommandLine::parse_data()
{
    using Action = CommandLine::Action;
    // The cells of a row follow the order of these columns, and their types must match. Qt Test
    // turns a plain string literal into a QString, so literals fit the text columns, but a number
    // or an enum needs its exact type.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("errorNames");

    QTest::newRow("nothing: the first listed port") << QStringList{} << Action::Run << QString() << QString();
    QTest::newRow("a device") << QStringList{"/dev/ttyUSB0"} << Action::Run << "/dev/ttyUSB0" << QString();
    // After "--" nothing is an option any more, so a name that starts with a dash can still be a
    // device.
    QTest::newRow("a device after --") << QStringList{"--", "-odd"} << Action::Run << "-odd" << QString();
    // The value of -platform is the next argument, -style carries its own after "=", and -reverse
    // has none. If "offscreen" were not taken as a value, it would count as a second device and
    // the line would be refused.
    QTest::newRow("Qt's options pass")
        << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse", "/dev/pts/3"} << Action::Run
        << "/dev/pts/3" << QString();
    QTest::newRow("--help") << QStringList{"--help"} << Action::Help << QString() << QString();
    // The device is expected to come back empty although one was given: only a line that runs the
    // program reports it.
    QTest::newRow("-h with a device")
        << QStringList{"/dev/ttyS0", "-h"} << Action::Help << QString() << QString();
    QTest::newRow("--version") << QStringList{"--version"} << Action::Version << QString() << QString();
    QTest::newRow("-v") << QStringList{"-v"} << Action::Version << QString() << QString();
    QTest::newRow("--list-ports") << QStringList{"--list-ports"} << Action::ListPorts << QString()
                                  << QString();

    QTest::newRow("unknown long option")
        << QStringList{"--bogus"} << Action::Refused << QString() << "--bogus";
    // The message has to name the option; the check does not ask for its value.
    QTest::newRow("unknown with a value")
        << QStringList{"--parity=E", "/dev/ttyS0"} << Action::Refused << QString() << "--parity";
    QTest::newRow("unknown single dash") << QStringList{"-x"} << Action::Refused << QString() << "-x";
    // A wrong option wins over --help, even when --help comes first.
    QTest::newRow("unknown beside --help")
        << QStringList{"--help", "--bogus"} << Action::Refused << QString() << "--bogus";
    QTest::newRow("a Qt option without its value")
        << QStringList{"-platform"} << Action::Refused << QString() << "platform";
    QTest::newRow("a value where none is taken")
        << QStringList{"--version=2"} << Action::Refused << QString() << "version";
    // Both names must appear in the order given, with one space between them.
    QTest::newRow("two devices") << QStringList{"/dev/ttyS0", "/dev/ttyS1"} << Action::Refused << QString()
                                 << "/dev/ttyS0 /dev/ttyS1";
    QTest::newRow("an empty device") << QStringList{""} << Action::Refused << QString() << QString();
    // "en" belongs to --language, which leaves /dev/ttyS0 as the single device.
    QTest::newRow("--language en") << QStringList{"--language", "en", "/dev/ttyS0"} << Action::Run
                                   << "/dev/ttyS0" << QString();
    QTest::newRow("--language=ja --help")
        << QStringList{"--language=ja", "--help"} << Action::Help << QString() << QString();
    QTest::newRow("a language not spoken")
        << QStringList{"--language", "fr"} << Action::Refused << QString() << "fr";
    QTest::newRow("--language without its value")
        << QStringList{"--language"} << Action::Refused << QString() << "language";
}

// Compares the action and the device for every row, then the message: a refusal must name what was
// wrong and point to --help, and anything else must leave the error empty.
void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, device);
    QFETCH(QString, errorNames);

    // The parser expects the whole argv, so the first entry is the program's name and not a
    // device.
    arguments.prepend(QStringLiteral("korvela"));
    const CommandLine command = parseCommandLine(arguments);
    QCOMPARE(command.action, action);
    QCOMPARE(command.device, device);
    if (action == CommandLine::Action::Refused) {
        QVERIFY2(command.error.contains(errorNames), qPrintable(command.error));
        QVERIFY(command.error.contains(QStringLiteral("korvela --help")));
    } else {
        QCOMPARE(command.error, QString());
    }
}

// The two refused rows keep a recording from being asked for without a file to write: once with
// the value missing, once with nothing after "=".
void TestCommandLine::recordOption_data()
{
    using Action = CommandLine::Action;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("device");

    QTest::newRow("none") << QStringList{"/dev/ttyS0"} << Action::Run << QString() << "/dev/ttyS0";
    QTest::newRow("a file and a device")
        << QStringList{"--record", "/tmp/line.bin", "/dev/ttyUSB0"} << Action::Run << "/tmp/line.bin"
        << "/dev/ttyUSB0";
    // The file belongs to the option and must not be mistaken for the device, which stays empty
    // here.
    QTest::newRow("with =, no device")
        << QStringList{"--record=line.bin"} << Action::Run << "line.bin" << QString();
    QTest::newRow("without its file") << QStringList{"--record"} << Action::Refused << QString() << QString();
    QTest::newRow("an empty file") << QStringList{"--record="} << Action::Refused << QString() << QString();
}

void TestCommandLine::recordOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, record);
    QFETCH(QString, device);
    arguments.prepend(QStringLiteral("korvela"));
    const CommandLine command = parseCommandLine(arguments);
    QCOMPARE(command.action, action);
    QCOMPARE(command.record, record);
    QCOMPARE(command.device, device);
    if (action == CommandLine::Action::Refused)
        QVERIFY(command.error.contains(QStringLiteral("korvela --help")));
    // Does not depend on the row; it ties the help text to the option the parser accepts.
    QVERIFY(commandLineHelpText().contains(QStringLiteral("--record FILE")));
}

void TestCommandLine::speedOption_data()
{
    using Action = CommandLine::Action;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("speed");      // 0: none asked for
    QTest::addColumn<QString>("device"); // Run: the device; Refused: what the refusal names

    // No speed asked for is written as 0. That cannot be confused with a real request, because an
    // explicit 0 is refused below.
    QTest::newRow("none") << QStringList{"/dev/ttyS0"} << Action::Run << 0 << "/dev/ttyS0";
    QTest::newRow("a listed speed and a device")
        << QStringList{"--speed", "115200", "/dev/ttyUSB0"} << Action::Run << 115200 << "/dev/ttyUSB0";
    QTest::newRow("a designed speed") << QStringList{"--speed=2400"} << Action::Run << 2400 << QString();
    // 31250 has no speed code of its own, so this row shows that the parser does not limit speeds
    // to the coded ones.
    QTest::newRow("a speed without a code")
        << QStringList{"/dev/ttyS1", "--speed", "31250"} << Action::Run << 31250 << "/dev/ttyS1";
    // 1 is accepted and 0 is refused, which fixes the lower limit. The row also checks that two
    // options with values leave the device alone.
    QTest::newRow("with a record") << QStringList{"--record", "l.bin", "--speed", "1", "/dev/ttyS0"}
                                   << Action::Run << 1 << "/dev/ttyS0";
    QTest::newRow("without its value") << QStringList{"--speed"} << Action::Refused << 0 << "speed";
    // There is no value to quote, so the row looks for the message's word for speed instead.
    QTest::newRow("empty") << QStringList{"--speed="} << Action::Refused << 0 << "速度";
    // The spaces around the 0 make sure that the number stands alone in the message and is not a
    // digit of a longer one.
    QTest::newRow("zero") << QStringList{"--speed", "0"} << Action::Refused << 0 << "速度 0 ";
    QTest::newRow("below zero") << QStringList{"--speed=-9600"} << Action::Refused << 0 << "-9600";
    QTest::newRow("not a number") << QStringList{"--speed", "fast"} << Action::Refused << 0 << "fast";
    QTest::newRow("not whole") << QStringList{"--speed", "9600.5"} << Action::Refused << 0 << "9600.5";
    // 4294967296 is 2 to the power of 32. Cut down to 32 bits it would become 0, so the message
    // must still show the text as it was typed.
    QTest::newRow("past an int") << QStringList{"--speed", "4294967296"} << Action::Refused << 0
                                 << "4294967296";
}

void TestCommandLine::speedOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(int, speed);
    QFETCH(QString, device);
    arguments.prepend(QStringLiteral("korvela"));
    const CommandLine command = parseCommandLine(arguments);
    QCOMPARE(command.action, action);
    // An absent speed is compared as 0, as the table writes it; this holds for refused rows too,
    // which must not carry a speed.
    QCOMPARE(command.speed.value_or(0), speed);
    if (action == CommandLine::Action::Refused) {
        // In refused rows the device column holds the text the message must contain, so it is
        // compared with the device only in the other branch.
        QVERIFY2(command.error.contains(device), qPrintable(command.error));
        QVERIFY(command.error.contains(QStringLiteral("korvela --help")));
    } else {
        QCOMPARE(command.device, device);
    }
    QVERIFY(commandLineHelpText().contains(QStringLiteral("--speed N")));
}

// --defaults: the designed settings, the settings file neither read nor
// written.
void TestCommandLine::defaultsOption()
{
    // The list is taken by value, so adding the program's name changes only the lambda's own copy.
    auto parsed = [](QStringList arguments) {
        arguments.prepend(QStringLiteral("korvela"));
        return parseCommandLine(arguments);
    };
    CommandLine command = parsed({QStringLiteral("--defaults"), QStringLiteral("/dev/ttyS0")});
    QCOMPARE(command.action, CommandLine::Action::Run);
    QVERIFY(command.defaults);
    QCOMPARE(command.device, QStringLiteral("/dev/ttyS0"));
    QVERIFY(!parsed({QStringLiteral("/dev/ttyS0")}).defaults);
    // The option is a plain switch: giving it a value is refused, not read as turning it off.
    QCOMPARE(parsed({QStringLiteral("--defaults=no")}).action, CommandLine::Action::Refused);
    QVERIFY(commandLineHelpText().contains(QStringLiteral("--defaults")));
}

void TestCommandLine::displayFound_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment"); // NAME=VALUE; the others unset
    QTest::addColumn<bool>("found");

    QTest::newRow("nothing") << QStringList{} << QStringList{} << false;
    // A variable that is set but empty counts the same as one that is not set.
    QTest::newRow("set but empty") << QStringList{"/dev/ttyS0"}
                                   << QStringList{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}
                                   << false;
    QTest::newRow("X") << QStringList{} << QStringList{"DISPLAY=:0"} << true;
    QTest::newRow("Wayland") << QStringList{} << QStringList{"WAYLAND_DISPLAY=wayland-0"} << true;
    // Asking for a platform is enough, even one such as offscreen that needs no screen.
    QTest::newRow("a platform asked for")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=offscreen"} << true;
    // The same request made by argument, with no variable set, so the answer must come from the
    // parsed command line.
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen"} << QStringList{} << true;
    QTest::newRow("-display") << QStringList{"-display", ":1", "/dev/ttyS0"} << QStringList{} << true;
}

// Sets up exactly the environment of the row, asks for the answer, and restores the old
// environment before comparing.
void TestCommandLine::displayFound()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, found);

    const char *names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    // An optional tells a variable that was unset from one that was set but empty, so each can be
    // put back as it was.
    QList<std::optional<QByteArray>> kept;
    for (const char *name : names) {
        kept << (qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qunsetenv(name);
    }
    // Splits at the first "=" only: "DISPLAY=:0" gives the name "DISPLAY" and the value ":0", and
    // a later "=" would stay in the value.
    for (const QString &setting : environment)
        qputenv(setting.section(u'=', 0, 0).toLatin1().constData(), setting.section(u'=', 1).toLocal8Bit());
    arguments.prepend(QStringLiteral("korvela"));
    // The leading "::" is needed because this test slot has the same name as the free function and
    // hides it.
    const bool got = ::displayFound(parseCommandLine(arguments));
    // Runs before the comparison, since a failing QCOMPARE returns at once and would leave the
    // changed variables to the tests that follow. The count must match the names array, whose
    // order kept follows.
    for (int i = 0; i < 3; ++i) {
        if (kept[i])
            qputenv(names[i], *kept[i]);
        else
            qunsetenv(names[i]);
    }
    QCOMPARE(got, found);
}

// The exit codes expected here are 0 for an answer, 2 for a refused command line and 1 when a
// window is wanted but no display is found.
void TestCommandLine::program_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // out and err are beginnings of the expected text, not all of it, so the rows need not repeat
    // the full help or message.
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // NAME=VALUE set, or NAME alone removed, over the tests' own C.UTF-8.
    QTest::addColumn<QStringList>("locale");

    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QStringLiteral("korvela %1\n").arg(QLatin1String(kKorvelaVersion))
                               << QString() << QStringList{};
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "使い方: korvela [オプション] [装置]\n"
                            << QString() << QStringList{};
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QString()
                                    << "korvela: オプション --bogus はありません。" << QStringList{};
    QTest::newRow("two devices") << QStringList{"a", "b"} << 2 << QString() << "korvela: 装置は一つだけ"
                                 << QStringList{};
    // A window is asked for: said in the program's words, with no abort.
    const QString noDisplay = QStringLiteral("korvela: 画面が見つかりません");
    QTest::newRow("the first listed port") << QStringList{} << 1 << QString() << noDisplay << QStringList{};
    // The device does not exist either, yet the missing display is what must be reported.
    QTest::newRow("a device") << QStringList{"/dev/korvela-no-such-device"} << 1 << QString() << noDisplay
                              << QStringList{};

    // The language: the locale's, Japanese for C and POSIX, or --language.
    const QStringList english{"LC_ALL", "LANG=en_US.UTF-8"};
    const QString usage = QStringLiteral("Usage: korvela [OPTION]... [DEVICE]\n");
    const QString japaneseUsage = QStringLiteral("使い方: korvela [オプション] [装置]\n");
    // The english list removes LC_ALL before setting LANG, because LC_ALL takes precedence and
    // would hide it.
    QTest::newRow("--help in English") << QStringList{"--help"} << 0 << usage << QString() << english;
    QTest::newRow("--help under LANG=C, in UTF-8")
        << QStringList{"--help"} << 0 << japaneseUsage << QString() << QStringList{"LC_ALL", "LANG=C"};
    // LANGUAGE asks for English but must have no effect while the locale is POSIX.
    QTest::newRow("--help under LANGUAGE=en and POSIX")
        << QStringList{"--help"} << 0 << japaneseUsage << QString()
        << QStringList{"LC_ALL=POSIX", "LANGUAGE=en"};
    QTest::newRow("--language ja in an English locale")
        << QStringList{"--language", "ja", "--help"} << 0 << japaneseUsage << QString() << english;
    // The language comes after --help and still applies, so the whole line has to be read before
    // the help is written.
    QTest::newRow("--language en under C.UTF-8")
        << QStringList{"--help", "--language=en"} << 0 << usage << QString() << QStringList{};
    QTest::newRow("--version in English")
        << QStringList{"--version"} << 0 << QStringLiteral("korvela %1\n").arg(QLatin1String(kKorvelaVersion))
        << QString() << english;
    QTest::newRow("unknown option in English")
        << QStringList{"--bogus"} << 2 << QString()
        << "korvela: There is no option --bogus.\nkorvela --help shows how to use it.\n"
        << english;
    QTest::newRow("no display in English")
        << QStringList{} << 1 << QString() << "korvela: No display found" << english;
    // With the asked language refused, the message itself comes in the language of the locale,
    // here Japanese.
    QTest::newRow("a language not spoken") << QStringList{"--language", "fr"} << 2 << QString()
                                           << "korvela: 言語 fr はありません" << QStringList{};
    QTest::newRow("a speed refused") << QStringList{"--speed", "0", "/dev/ttyS0"} << 2 << QString()
                                     << "korvela: 速度 0 は扱えません" << QStringList{};
    QTest::newRow("a speed refused in English")
        << QStringList{"--speed=fast"} << 2 << QString() << "korvela: Speed fast cannot be used" << english;
}

// Run without a display: these answers must not need one.
void TestCommandLine::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(QStringList, locale);

    QProcess korvela;
    // Gives the child an empty configuration directory, so the settings of the user running the
    // tests cannot affect it and are not touched.
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // All three must go: any one left over from the desktop running the tests could let the child
    // open a window and keep running.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    // An entry with "=" sets the variable, and a bare name removes it: {"LC_ALL", "LANG=C"} drops
    // LC_ALL and then sets LANG to C.
    for (const QString &variable : locale) {
        if (variable.contains(u'='))
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        else
            environment.remove(variable);
    }
    korvela.setProcessEnvironment(environment);
    korvela.start(QStringLiteral(KORVELA_PATH), arguments);
    // False both when the program could not be started and when it is still running after ten
    // seconds, for example because it opened a window.
    QVERIFY(korvela.waitForFinished(10000));
    // Comes before the exit code, which means nothing after a crash; an abort for want of a
    // display would show here.
    QCOMPARE(korvela.exitStatus(), QProcess::NormalExit);
    QCOMPARE(korvela.exitCode(), exitCode);
    const QString stdOut = QString::fromUtf8(korvela.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(korvela.readAllStandardError());
    // Read as UTF-8 whatever the locale: under LANG=C too the program writes UTF-8.
    if (exitCode == 0) {
        // An answer goes to standard output alone and a failure, below, to standard error alone,
        // so the other stream must be empty in each case.
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
        QCOMPARE(stdErr, QString());
    } else {
        QCOMPARE(stdOut, QString());
        QVERIFY2(stdErr.startsWith(err), qPrintable(stdErr));
    }
}

// Makes a QCoreApplication, not a GUI one, so the tests themselves also run on a machine without a
// display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
