#pragma once

#include "platform/remembered_settings.h"

#include <QString>

#include <memory>

class ByteLog;
class ByteViewWindow;
class Clock;
class DumpWindow;
class FileDialog;
class MainWindow;
class MainWindowHost;
class Notifier;
class Reconnector;
class RecordCommand;
class SerialPort;
class SettingsStore;
class Timer;

// The program's three windows on one port, wired as the program runs them:
// the main window's arrange button fills the dump window, its menu command
// opens the file dialog, which serves the main window through a host; a lost
// line is opened again when its device comes back; the settings are kept from
// one run to the next where the program is given a store for them.
class Program
{
public:
    // `clock` and `timer` pace the file dialog's uploads. `notifier` tells
    // for the main window and the record; `dialogNotifier`, when given, for
    // the file dialog, so that its boxes come up over it and give it back
    // the focus (null: `notifier` tells for it too).
    Program(SerialPort &port, Notifier &notifier, Clock &clock, Timer &timer,
            Notifier *dialogNotifier = nullptr);
    ~Program();

    // Shows the main window and opens the port. Refused when too few file
    // descriptors are left (ulimit -n) for the port and for what the windows
    // open as they run: a thread of Qt's own that finds none ends the
    // program with a signal, which would leave the port's lock file behind.
    // Nothing is shown or opened then, and startRefusal() says why, for the
    // terminal.
    bool start();
    QString startRefusal() const { return m_startRefusal; }
    // A record that start() begins, appending to `path`, before it opens the
    // port. A file that cannot be opened refuses the start, for the terminal.
    void recordOnStart(const QString &path) { m_startRecord = path; }

    // Keeps the settings in `store` from now on, starting from `remembered`:
    // puts them into the windows (the line options, Binary Mode, the
    // windows' places, where the file dialog and the record's file chooser
    // start), before start(); writes what the windows hold when a setting is
    // applied ("setting", "送信", "ＣＲ送信", a port chosen) and when the
    // program ends. The device is the caller's to give the port. Called once.
    void keepSettings(SettingsStore &store, const RememberedSettings &remembered);
    // What would be kept now.
    RememberedSettings settingsNow() const;

    MainWindow &mainWindow() { return *m_mainWindow; }
    DumpWindow &dumpWindow() { return *m_dumpWindow; }
    FileDialog &fileDialog() { return *m_fileDialog; }
    // Every byte of the line both ways since the start, and the window
    // "受信データ" that shows it, made when first asked for.
    ByteLog &byteLog() { return *m_byteLog; }
    ByteViewWindow *byteViewWindow() { return m_byteView.get(); }

    Reconnector &reconnector() { return *m_reconnector; }
    RecordCommand &recordCommand() { return *m_record; }

private:
    // First: it begins the wait for a lost line before a window tells of
    // the loss.
    std::unique_ptr<Reconnector> m_reconnector;
    std::unique_ptr<ByteLog> m_byteLog;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<DumpWindow> m_dumpWindow;
    std::unique_ptr<MainWindowHost> m_host;
    std::unique_ptr<FileDialog> m_fileDialog;
    std::unique_ptr<ByteViewWindow> m_byteView;
    // Last: it stops the record, with everything taken on the disk, while
    // the windows still stand.
    std::unique_ptr<RecordCommand> m_record;
    QString m_startRecord;
    QString m_startRefusal;

    void saveSettings();
    SettingsStore *m_store = nullptr;
    // What was given, for what no window holds yet: the place of the window
    // "受信データ" until it is made, the file dialog's folder and delay until
    // it has been opened.
    RememberedSettings m_remembered;
    bool m_dialogOpened = false;
    // What the store holds, once written: nothing is written again while the
    // windows hold the same.
    std::optional<RememberedSettings> m_saved;
    bool m_saveFailureTold = false;
};
