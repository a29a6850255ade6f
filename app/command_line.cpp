/*
 * Turns the argument list into a CommandLine and supplies the texts and port list for answers that
 * need no window. parseCommandLine declares the options, then checks in a fixed order and returns
 * at the first answer or refusal. main calls it twice: first before any application object exists,
 * for the language alone, then with translations installed, for the result it acts on.
 */
#include "app/command_line.h"

#include "app/language.h"
#include "platform/port_list.h"
#include "version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// QApplication's own options. They are accepted here, hidden from the help,
// so that QApplication finds them in the arguments and removes them itself.
constexpr const char *kQtValueOptions[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",  "display", "geometry",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session", "style",   "stylesheet",
};
// Kept apart from the list above because the parser must know which options consume the next
// argument: in "-sync /dev/ttyUSB0" the path stays a device.
constexpr const char *kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The argument as the operator typed it, for an option the parser reports by
// its bare name.
QString typedOption(const QStringList &arguments, const QString &name)
{
    // Starts at 1 to skip the program's name. For the unknown name "foo", the argument "--foo=3"
    // matches once its dashes and value are stripped, and "--foo" is returned.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // What follows a bare "--" is positional, so a match there would not be the option the
        // parser reported.
        if (argument == u"--")
            break;
        QString bare = argument.section(u'=', 0, 0);
        while (bare.startsWith(u'-'))
            bare.remove(0, 1);
        if (argument.startsWith(u'-') && bare == name)
            return argument.section(u'=', 0, 0);
    }
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

} // namespace

// The order of the checks decides which answer wins. --language is settled before Help and
// Version, so both carry it; they win over surplus devices, which in turn are refused before
// --list-ports answers. A failed parse returns before --language is read, which leaves the
// language to the locale.
CommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's options are single-dash words; the program's short ones are single
    // letters, so reading every single-dash argument as one name serves both.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(
        QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    // A third argument, the value name, makes an option take a value; --list-ports and --defaults
    // are plain flags. Descriptions stay empty because commandLineHelpText is written by hand and
    // must be kept in step with this list.
    const QCommandLineOption listPorts(QStringLiteral("list-ports"));
    const QCommandLineOption record(QStringLiteral("record"), QString(), QStringLiteral("file"));
    const QCommandLineOption language(QStringLiteral("language"), QString(), QStringLiteral("language"));
    const QCommandLineOption speed(QStringLiteral("speed"), QString(), QStringLiteral("speed"));
    const QCommandLineOption defaults(QStringLiteral("defaults"));
    parser.addOptions({help, version, listPorts, record, language, speed, defaults});
    for (const char *name : kQtValueOptions) {
        // Without a value name the parser would take "offscreen" in "-platform offscreen" for a
        // device.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : kQtFlagOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    CommandLine command;
    const QString seeHelp =
        u'\n' + QCoreApplication::translate("CommandLine", "使い方は korvela --help で表示します。");
    // parse() returns its failure, whereas process() would exit by itself and needs an application
    // object, which main's first call does not have yet.
    if (!parser.parse(arguments)) {
        command.action = CommandLine::Action::Refused;
        const QStringList unknown = parser.unknownOptionNames();
        // No unknown names means a known option was misused, such as --record with no file after
        // it.
        command.error = unknown.isEmpty()
            ? QCoreApplication::translate("CommandLine", "コマンドラインを読めません: %1")
                  .arg(parser.errorText())
            : QCoreApplication::translate("CommandLine", "オプション %1 はありません。")
                  .arg(typedOption(arguments, unknown.first()));
        command.error += seeHelp;
        return command;
    }
    if (parser.isSet(language)) {
        command.language = languageNamed(parser.value(language));
        if (!command.language) {
            command.action = CommandLine::Action::Refused;
            command.error = QCoreApplication::translate(
                                "CommandLine", "言語 %1 はありません (ja か en を指定してください)。")
                                .arg(parser.value(language)) +
                seeHelp;
            return command;
        }
    }
    if (parser.isSet(help)) {
        command.action = CommandLine::Action::Help;
        return command;
    }
    if (parser.isSet(version)) {
        command.action = CommandLine::Action::Version;
        return command;
    }
    const QStringList devices = parser.positionalArguments();
    if (devices.size() > 1) {
        command.action = CommandLine::Action::Refused;
        command.error = QCoreApplication::translate("CommandLine", "装置は一つだけ指定してください: %1")
                            .arg(devices.join(u' ')) +
            seeHelp;
        return command;
    }
    if (parser.isSet(listPorts)) {
        command.action = CommandLine::Action::ListPorts;
        return command;
    }
    // An empty device means "none named" to main, so an argument typed as '' is refused here
    // instead of quietly opening the remembered or first listed port.
    if (!devices.isEmpty() && devices.first().isEmpty()) {
        command.action = CommandLine::Action::Refused;
        command.error = QCoreApplication::translate("CommandLine", "装置の名前が空です。") + seeHelp;
        return command;
    }
    // Likewise, main takes an empty file name as no recording at all.
    if (parser.isSet(record) && parser.value(record).isEmpty()) {
        command.action = CommandLine::Action::Refused;
        command.error =
            QCoreApplication::translate("CommandLine", "記録するファイルの名前が空です。") + seeHelp;
        return command;
    }
    if (parser.isSet(speed)) {
        // Any whole number of bits per second: whether the line runs at it
        // is the line's to say once it is open.
        bool ok = false;
        const QString typed = parser.value(speed);
        // toInt fails on overflow and on anything but a whole number, so "3000000000" and "9600.5"
        // are refused through ok, while "0" converts and is caught by the range test.
        const int baud = typed.toInt(&ok);
        if (!ok || baud <= 0) {
            command.action = CommandLine::Action::Refused;
            command.error = QCoreApplication::translate(
                                "CommandLine", "速度 %1 は扱えません (1 以上の整数を指定してください)。")
                                .arg(typed) +
                seeHelp;
            return command;
        }
        command.speed = baud;
    }
    command.device = devices.value(0);
    command.record = parser.value(record);
    command.displayNamed =
        parser.isSet(QStringLiteral("platform")) || parser.isSet(QStringLiteral("display"));
    command.defaults = parser.isSet(defaults);
    return command;
}

// A variable that is set but empty counts as unset.
bool displayFound(const CommandLine &command)
{
    return command.displayNamed || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString noDisplayText()
{
    return QCoreApplication::translate(
        "CommandLine",
        "画面が見つかりません (DISPLAY も WAYLAND_DISPLAY も設定されていません)。\n"
        "ウィンドウを表示できるデスクトップの中で起動してください。");
}

// The Japanese source is also the key Qt finds the translation by, so changing a character here
// needs the same change in the English catalogue.
QString commandLineHelpText()
{
    return QCoreApplication::translate("CommandLine", R"(使い方: korvela [オプション] [装置]

RS-232 シリアル回線の先にある装置一台とデータをやり取りします。
装置 (/dev/ttyUSB0 など) を指定しないときは、前回最後に使った装置を、
それもないときはシステムが最初に挙げるシリアルポートを開きます。
回線の設定、Binary Mode、ウィンドウの位置と大きさ、ファイルダイアログの
フォルダとディレイ、記録のフォルダは、設定したときと終了するときに
$XDG_CONFIG_HOME/korvela/korvela.conf (ふつうは ~/.config/korvela/korvela.conf)
に残し、次の起動で使います。初めての起動では、回線は 9600 baud (--speed で
変えられます)、パリティ無し、8 データビット、1 ストップビット、フロー制御無しで
始まります。

オプション:
  -h, --help      この説明を表示します。
  -v, --version   バージョンを表示します。
  --list-ports    システムが挙げるシリアルポートを、装置を指定しないときに
                  選ぶ順に一行に一つずつ表示します。
  --record FILE   回線から受信したバイトをすべて、そのまま FILE に追記して
                  記録します (ポートを開くときに始まります)。
  --speed N       回線を N ビット/秒で始めます。1 以上の整数なら何でも指定
                  できます (115200、31250 など)。回線が受け付けない速度は、
                  ポートを開いたときに知らせます。
  --language LANG 表示の言語を ja (日本語) か en (英語) にします。指定しない
                  ときはロケールに従います (ja と C、POSIX は日本語)。
  --defaults      設計どおりの設定で始めます。設定ファイルは読みも
                  書きもしません。

Qt の標準オプション (-platform、-style など) も使えます。
シリアルポートを使うには、利用者が dialout グループに入っている必要があります。
終了コード: 0 正常終了、1 起動できない (画面が見つからない、開けるファイルの
数が足りない、記録するファイルを開けない)、2 コマンドラインの誤り。
詳しくは man korvela を見てください。
)");
}

QString versionText()
{
    return QStringLiteral("korvela %1\n").arg(QString::fromLatin1(kKorvelaVersion));
}

QStringList listedPorts()
{
    QStringList paths;
    for (const ListedPort &port : listPorts())
        paths.append(port.path);
    return paths;
}
