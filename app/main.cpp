#include "app/command_line.h"
#include "app/language.h"
#include "app/look.h"
#include "app/program.h"
#include "app/quit_on_signal.h"
#include "app/shown_report.h"
#include "failure_text/failure_text.h"
#include "file_dialog/file_dialog.h"
#include "main_window/main_window.h"
#include "main_window/message_box_notifier.h"
#include "platform/clock.h"
#include "platform/qt_serial_port.h"
#include "platform/remembered_settings.h"
#include "version.h"

#include <QApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

// Answers the command lines that need no window, before any display is
// opened, so that they work on a terminal without one.
int answerWithoutWindow(const CommandLine &command)
{
    switch (command.action) {
    case CommandLine::Action::Help:
        std::fputs(qPrintable(commandLineHelpText()), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::fputs(qPrintable(versionText()), stdout);
        return 0;
    case CommandLine::Action::ListPorts:
        for (const QString &port : listedPorts())
            std::printf("%s\n", qPrintable(port));
        return 0;
    case CommandLine::Action::Refused:
        std::fprintf(stderr, "korvela: %s\n", qPrintable(command.error));
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // The language is known before any text is composed: the line is read
    // once for --language, and again with that language's translations
    // installed on an application for the terminal, which needs no display.
    const std::optional<Language> asked = parseCommandLine(arguments).language;
    const Language language = asked.value_or(languageOf(localeVariables()));
    CommandLine command;
    {
        QCoreApplication terminal(argc, argv);
        const Translations translations(language);
        command = parseCommandLine(arguments);
        if (command.action != CommandLine::Action::Run)
            return answerWithoutWindow(command);
        if (!displayFound(command)) {
            std::fprintf(stderr, "korvela: %s\n", qPrintable(noDisplayText()));
            return 1;
        }
    }

    QApplication app(argc, argv);
    const Translations translations(language);
    installClassicLook();
    QApplication::setApplicationName(QStringLiteral("Korvela"));
    QApplication::setApplicationVersion(QString::fromLatin1(kKorvelaVersion));
    QApplication::setDesktopFileName(QStringLiteral("korvela"));

    // The settings of the last run, unless the designed ones are asked for
    // (--defaults): read once the screens are known, where the windows'
    // places must fall. A file that cannot be read is not written either.
    std::optional<SettingsStore> store;
    RememberedSettings remembered;
    if (!command.defaults) {
        store.emplace(SettingsStore::defaultPath());
        QList<QRect> screens;
        for (const QScreen *screen : QGuiApplication::screens())
            screens << screen->geometry();
        const RememberedLoad load = store->load(screens);
        if (load.troubled())
            std::fprintf(stderr, "korvela: %s\n", qPrintable(rememberedLoadText(store->path(), load)));
        remembered = load.values;
        if (load.unreadable)
            store.reset();
    }

    // The device named (korvela /dev/ttyUSB0); without one, the device of
    // the last run, or the first port the system lists.
    QString device = command.device;
    if (device.isEmpty())
        device = remembered.device.isEmpty() ? QtSerialPort::defaultDevice() : remembered.device;

    QtSerialPort port(device);
    // Each box comes up over the window it speaks for, and the focus goes
    // back there when it is dismissed.
    MessageBoxNotifier notifier;
    MessageBoxNotifier dialogNotifier;
    SteadyClock clock;
    SteadyTimer timer;
    Program program(port, notifier, clock, timer, &dialogNotifier);
    if (store)
        program.keepSettings(*store, remembered);
    if (!command.record.isEmpty())
        program.recordOnStart(command.record);
    // The speed asked for stands in the options, so the port opens with it.
    if (command.speed) {
        LineState line = program.mainWindow().chosenLine();
        line.settings.baud = *command.speed;
        program.mainWindow().chooseLine(line);
    }
    notifier.setParent(&program.mainWindow());
    dialogNotifier.setParent(&program.fileDialog());
    quitOnSignals(program.mainWindow());
    reportWhenShown(program.mainWindow());
    // The window and the port, with its lock file, come once the application
    // is up and its event loop runs.
    QTimer::singleShot(0, &program.mainWindow(), [&program] {
        if (!program.start()) {
            std::fprintf(stderr, "korvela: %s\n", qPrintable(program.startRefusal()));
            QCoreApplication::exit(1);
        }
    });
    return QApplication::exec();
}
