#include "app/program.h"

#include "app/main_window_host.h"
#include "app/on_screen.h"
#include "app/record_command.h"

#include "arrange/arrange_hex.h"
#include "arrange/dump_window.h"
#include "byte_view/byte_log.h"
#include "byte_view/byte_view_window.h"
#include "failure_text/failure_text.h"
#include "file_dialog/file_dialog.h"
#include "main_window/line_menu.h"
#include "main_window/main_window.h"
#include "platform/descriptors.h"
#include "platform/reconnector.h"
#include "platform/serial_port.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// The descriptors a start needs free: the port's three (the line, the second
// descriptor its hang-up watch is on, its lock file) and room for what the
// windows open as they run: Qt's painting threads, each with a descriptor to
// be woken by (four for this window on the machine measured, more for a
// larger one), the file dialog's folder and file, the device watch after a
// loss, font files.
constexpr int kPortDescriptors = 3;
constexpr int kWindowDescriptors = 16;

void placeWindow(QWidget &window, const std::optional<WindowPlace> &place)
{
    if (!place)
        return;
    window.move(place->position);
    if (place->size.isValid())
        window.resize(place->size);
}

// A window that grows keeps its size too; one of a designed fixed size its
// place only.
WindowPlace placeOf(const QWidget &window, bool grows)
{
    return {window.pos(), grows ? window.size() : QSize()};
}

} // namespace

Program::Program(SerialPort &port, Notifier &notifier, Clock &clock, Timer &timer, Notifier *dialogNotifier)
    : m_reconnector(std::make_unique<Reconnector>(port)), m_byteLog(std::make_unique<ByteLog>(clock)),
      m_mainWindow(std::make_unique<MainWindow>(port, notifier)),
      m_dumpWindow(std::make_unique<DumpWindow>()), m_host(std::make_unique<MainWindowHost>(*m_mainWindow)),
      m_fileDialog(std::make_unique<FileDialog>(port, dialogNotifier ? *dialogNotifier : notifier, *m_host,
                                                clock, timer)),
      m_record(std::make_unique<RecordCommand>(port, *m_mainWindow, notifier))
{
    // Each window opens on the screen, however small; the file dialog stays
    // above the main window it serves.
    keepOnScreen(*m_mainWindow);
    keepOnScreen(*m_dumpWindow);
    keepOnScreen(*m_fileDialog);
    keepAbove(*m_fileDialog, *m_mainWindow);

    QObject::connect(m_mainWindow.get(), &MainWindow::arrange, m_mainWindow.get(),
                     [this] { m_dumpWindow->showArranged(arrangeHex(m_mainWindow->textAreaText())); });
    QObject::connect(m_mainWindow.get(), &MainWindow::openFileDialog, m_mainWindow.get(), [this] {
        m_dialogOpened = true;
        m_fileDialog->openDialog();
    });

    // The log takes every byte as it crosses the line, whether or not its
    // window is open.
    QObject::connect(&port, &SerialPort::bytesReceived, m_byteLog.get(),
                     [this](const QByteArray &bytes) { m_byteLog->append(ByteDirection::Received, bytes); });
    QObject::connect(&port, &SerialPort::bytesSent, m_byteLog.get(),
                     [this](const QByteArray &bytes) { m_byteLog->append(ByteDirection::Sent, bytes); });
    QObject::connect(&m_mainWindow->lineMenu(), &LineMenu::byteViewAsked, m_mainWindow.get(), [this] {
        if (!m_byteView) {
            m_byteView = std::make_unique<ByteViewWindow>(*m_byteLog);
            keepOnScreen(*m_byteView);
            if (const std::optional<WindowPlace> &place = m_remembered.byteView)
                m_byteView->setPlace(place->position, place->size);
        }
        m_byteView->openWindow();
    });

    // The upload has the line to itself while it runs: the main window's
    // sends, its file command and the menu "回線" (another port, the modem
    // lines, a break) are off then. The upload tells of a loss of the line
    // itself, with what it sent.
    UploadRunner &upload = m_fileDialog->upload();
    QObject::connect(&upload, &UploadRunner::started, m_mainWindow.get(),
                     [this] { m_mainWindow->setFileCommandEnabled(false); });
    QObject::connect(&upload, &UploadRunner::finished, m_mainWindow.get(),
                     [this] { m_mainWindow->setFileCommandEnabled(true); });
    m_mainWindow->setLossToldElsewhere([&upload] { return upload.isRunning(); });
    // No reopening after "終了".
    m_reconnector->setEnding([this] { return m_mainWindow->isEnding(); });
    QObject::connect(m_reconnector.get(), &Reconnector::reopened, m_mainWindow.get(),
                     &MainWindow::lineReturned);
    QObject::connect(m_reconnector.get(), &Reconnector::refused, m_mainWindow.get(),
                     &MainWindow::lineRefused);
    // A line lost and waited for can still be closed, which ends the wait.
    m_mainWindow->lineMenu().setReturnAwaited([this] { return m_reconnector->isWaiting(); });
    // A loss is waited out on the port chosen last only, and not on a port
    // the operator closed.
    QObject::connect(m_mainWindow.get(), &MainWindow::portChosen, m_reconnector.get(), [this] {
        m_reconnector->forget();
        if (m_mainWindow->serialPort().portOpen())
            m_reconnector->remember();
    });
}

Program::~Program() = default;

bool Program::start()
{
    const std::optional<DescriptorRoom> room = descriptorRoom();
    if (room && room->spare() < kPortDescriptors + kWindowDescriptors) {
        m_startRefusal = QCoreApplication::translate(
                             "Program",
                             "開けるファイルの数が足りないため、起動できません (上限 %1、使用中 %2)。\n"
                             "ulimit -n で上限を %3 以上にしてから起動してください。")
                             .arg(room->limit)
                             .arg(room->open)
                             .arg(room->open + kPortDescriptors + kWindowDescriptors);
        return false;
    }
    if (!m_startRecord.isEmpty()) {
        if (const Result started = m_record->start(m_startRecord, LineRecord::Opening::Append); !started) {
            m_startRefusal = recordStartFailureText(m_startRecord, started.failure());
            return false;
        }
    }
    m_mainWindow->show();
    m_mainWindow->openPort();
    if (m_mainWindow->serialPort().portOpen())
        m_reconnector->remember();
    return true;
}

void Program::keepSettings(SettingsStore &store, const RememberedSettings &remembered)
{
    m_store = &store;
    m_remembered = remembered;
    m_mainWindow->chooseLine(remembered.line);
    m_mainWindow->setBinaryMode(remembered.binaryMode);
    placeWindow(*m_mainWindow, remembered.mainWindow);
    placeWindow(*m_dumpWindow, remembered.dumpWindow);
    // Its size stays as designed whatever the file says.
    if (remembered.fileDialog)
        m_fileDialog->move(remembered.fileDialog->position);
    m_fileDialog->setStartFolder(remembered.dialogFolder);
    m_fileDialog->setStartDelay(remembered.delay);
    m_record->setStartFolder(remembered.recordFolder);

    MainWindow *window = m_mainWindow.get();
    QObject::connect(window, &MainWindow::lineApplied, window, [this] { saveSettings(); });
    QObject::connect(window, &MainWindow::portChosen, window, [this] { saveSettings(); });
    QObject::connect(window, &MainWindow::ending, window, [this] { saveSettings(); });
}

RememberedSettings Program::settingsNow() const
{
    RememberedSettings now = m_remembered;
    now.device = deviceToRemember(m_mainWindow->serialPort().deviceName());
    now.line = m_mainWindow->chosenLine();
    now.binaryMode = m_mainWindow->binaryMode();
    now.mainWindow = placeOf(*m_mainWindow, true);
    now.dumpWindow = placeOf(*m_dumpWindow, true);
    now.fileDialog = placeOf(*m_fileDialog, false);
    if (m_byteView)
        now.byteView = placeOf(*m_byteView, true);
    if (m_dialogOpened) {
        now.dialogFolder = m_fileDialog->folder();
        now.delay = m_fileDialog->delayText();
    }
    now.recordFolder = m_record->startFolder();
    return now;
}

void Program::saveSettings()
{
    if (!m_store)
        return;
    const RememberedSettings now = settingsNow();
    if (m_saved == now)
        return;
    if (const Result saved = m_store->save(now); !saved) {
        // Once: the next write would fail for the same reason.
        if (!m_saveFailureTold)
            std::fprintf(stderr, "korvela: %s\n",
                         qPrintable(rememberedSaveFailureText(m_store->path(), saved.failure())));
        m_saveFailureTold = true;
        return;
    }
    m_saved = now;
}
