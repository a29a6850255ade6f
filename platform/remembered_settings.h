#pragma once

#include "platform/line_settings.h"
#include "platform/result.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Where a window stood: its frame's top-left corner, as QWidget::pos() gives
// it, and the size of its inside, as QWidget::size() gives it. A window of a
// designed fixed size keeps its place only: its size is then empty.
struct WindowPlace {
    QPoint position;
    QSize size;

    friend bool operator==(const WindowPlace &, const WindowPlace &) = default;
};

// What the program keeps from one run to the next. Every value starts as
// designed; an empty text and an empty place stand for the designed start.
struct RememberedSettings {
    // The device opened last; empty for the first port the system lists.
    QString device;
    LineState line;
    bool binaryMode = false;
    std::optional<WindowPlace> mainWindow;
    std::optional<WindowPlace> dumpWindow;
    std::optional<WindowPlace> fileDialog; // the place only: its size is designed
    std::optional<WindowPlace> byteView;
    // The folder the file dialog showed; empty for the program's current folder.
    QString dialogFolder;
    // The text of the file dialog's delay field; empty for the designed "８".
    QString delay;
    // The folder "記録開始…" asks in first; empty for the program's current folder.
    QString recordFolder;

    friend bool operator==(const RememberedSettings &, const RememberedSettings &) = default;
};

// The largest delay the file dialog's field may hold, in hundredths of a
// second: the upload's longest pause (file_dialog/upload.cpp checks that the
// two agree).
inline constexpr int kLongestRememberedDelay = 6000;

// What reading the settings file gave. Each value the program cannot use is
// left as designed, and the others are used: one typing error in a file
// edited by hand costs that value only.
struct RememberedLoad {
    RememberedSettings values;
    // The file is there but could not be opened (CannotOpen with the
    // system's reason, NotPlainFile for a folder or a device at its name,
    // TooLarge): every value is as designed, and the program is not to write
    // the file either.
    std::optional<Failure> unreadable;
    // The file is not in the form of a settings file: every value is as
    // designed; the next write replaces it.
    bool malformed = false;
    // The values that could not be used, each as "group/key=value".
    QStringList refused;

    // Whether anything is to be told: some value was not used.
    bool troubled() const { return unreadable || malformed || !refused.isEmpty(); }
};

// The settings file: RememberedSettings in QSettings' INI form, at a path
// given (the user's configuration folder for the program, a temporary folder
// in tests). A value the program cannot use is not written, so a file it
// wrote is always read back whole.
class SettingsStore
{
public:
    explicit SettingsStore(QString path) : m_path(std::move(path)) { }

    // korvela/korvela.conf in the user's configuration folder: under
    // $XDG_CONFIG_HOME, or ~/.config without it.
    static QString defaultPath();

    QString path() const { return m_path; }

    // Reads the file; no file gives every value as designed, and nothing to
    // tell. A window's place is used only where some of the window would be
    // seen on one of `screens` (their geometries): the window at its size, or
    // a window whose size is not kept by its corner's 64 pixels each way. No
    // screens given takes any place.
    RememberedLoad load(const QList<QRect> &screens) const;

    // Writes every value the program can use, in place of what the file
    // held: CannotWrite, with the system's reason where one is known, when
    // the file could not be written.
    Result save(const RememberedSettings &values) const;

private:
    QString m_path;
};

// The name under which `device` is to be remembered, so that the next start
// opens the same line from whatever folder it starts in: a relative path that
// leads somewhere made absolute (a bare name such as "ttyUSB0" stays, as the
// port takes it for the device under /dev). Empty for a name that must not be
// opened again: a pseudo-terminal named by its number (/dev/pts/N) may be
// another program's terminal by then.
QString deviceToRemember(const QString &device);
