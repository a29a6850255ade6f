#pragma once

#include "app/language.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the program's command line asks for: the window on a device, or one
// of the answers that end the program before any window opens.
struct CommandLine {
    enum class Action { Run, Help, Version, ListPorts, Refused };

    Action action = Action::Run;
    QString device; // Run: the device named; empty for the first listed port
    QString record; // Run: --record FILE, the file a record appends to; empty for none
    // Run: --speed N, the bits per second the line starts at; nullopt for
    // the designed 9600.
    std::optional<int> speed;
    QString error; // Refused: why, for the terminal
    // --language: the language asked for; nullopt to follow the locale.
    std::optional<Language> language;
    // Run: Qt's -platform or -display says where the window is to go.
    bool displayNamed = false;
    // Run: --defaults, the designed settings, the settings file neither read
    // nor written.
    bool defaults = false;
};

// Reads the whole argument list, the program's name first. Its refusals are
// in the language of the translations installed when it runs. Qt's own window
// options (-platform, -style, ...) are let through for QApplication to take.
CommandLine parseCommandLine(const QStringList &arguments);

// Whether the window has somewhere to go: a display in DISPLAY or
// WAYLAND_DISPLAY, a platform in QT_QPA_PLATFORM, or either named on the
// command line. Without one, QApplication would end the program with an
// abort of its own, so the program says so itself before making one.
bool displayFound(const CommandLine &command);
// For the terminal, when no display was found.
QString noDisplayText();

QString commandLineHelpText();
QString versionText();

// The serial ports the system lists, in the order the program picks from
// when no device is named.
QStringList listedPorts();
