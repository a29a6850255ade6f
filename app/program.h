#pragma once

#include "platform/event_pump.h"

#include <memory>

class Clock;
class DumpWindow;
class FileDialog;
class MainWindow;
class MainWindowHost;
class Notifier;
class Reconnector;
class SerialPort;

// The program's three windows on one port, wired as the program runs them:
// the main window's arrange button fills the dump window, its menu command
// opens the file dialog, which serves the main window through a host; a lost
// line is opened again when its device comes back.
class Program
{
public:
    Program(SerialPort &port, Notifier &notifier, Clock &clock, EventPump pump);
    ~Program();

    // Shows the main window and opens the port.
    void start();

    MainWindow &mainWindow() { return *m_mainWindow; }
    DumpWindow &dumpWindow() { return *m_dumpWindow; }
    FileDialog &fileDialog() { return *m_fileDialog; }

    Reconnector &reconnector() { return *m_reconnector; }

private:
    // First: it hears of a loss before a window tells of it (an upload that
    // the loss stopped does so in a modal box).
    std::unique_ptr<Reconnector> m_reconnector;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<DumpWindow> m_dumpWindow;
    std::unique_ptr<MainWindowHost> m_host;
    std::unique_ptr<FileDialog> m_fileDialog;
};
