#include "app/program.h"

#include "app/main_window_host.h"

#include "arrange/arrange_hex.h"
#include "arrange/dump_window.h"
#include "file_dialog/file_dialog.h"
#include "main_window/main_window.h"
#include "platform/reconnector.h"
#include "platform/serial_port.h"

Program::Program(SerialPort &port, Notifier &notifier, Clock &clock, EventPump pump)
    : m_reconnector(std::make_unique<Reconnector>(port)),
      m_mainWindow(std::make_unique<MainWindow>(port, notifier)),
      m_dumpWindow(std::make_unique<DumpWindow>()), m_host(std::make_unique<MainWindowHost>(*m_mainWindow)),
      m_fileDialog(std::make_unique<FileDialog>(port, notifier, *m_host, clock, std::move(pump)))
{
    QObject::connect(m_mainWindow.get(), &MainWindow::arrange, m_mainWindow.get(),
                     [this] { m_dumpWindow->showArranged(arrangeHex(m_mainWindow->textAreaText())); });
    QObject::connect(m_mainWindow.get(), &MainWindow::openFileDialog, m_mainWindow.get(),
                     [this] { m_fileDialog->openDialog(); });

    // No reopening after "終了"; none while an upload runs (the file command
    // is off then), so that an upload stopped by the loss stays stopped.
    m_reconnector->setEnding([this] { return m_mainWindow->isEnding(); });
    m_reconnector->setHeld([this] { return !m_mainWindow->fileCommandEnabled(); });
    QObject::connect(m_reconnector.get(), &Reconnector::reopened, m_mainWindow.get(),
                     &MainWindow::lineReturned);
    QObject::connect(m_reconnector.get(), &Reconnector::refused, m_mainWindow.get(),
                     &MainWindow::lineRefused);
}

Program::~Program() = default;

void Program::start()
{
    m_mainWindow->show();
    m_mainWindow->openPort();
    if (m_mainWindow->serialPort().portOpen())
        m_reconnector->remember();
}
