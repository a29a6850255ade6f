#include "app/record_command.h"

#include "failure_text/failure_text.h"
#include "main_window/line_menu.h"
#include "main_window/line_status_bar.h"
#include "main_window/main_window.h"
#include "platform/file_access.h"
#include "platform/notifier.h"
#include "platform/serial_port.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <utility>

namespace {

// The status bar's count is redrawn at most this often while bytes come.
constexpr std::chrono::milliseconds kCountInterval{250};

} // namespace

RecordCommand::RecordCommand(SerialPort &port, MainWindow &window, Notifier &notifier)
    : m_port(port), m_window(window), m_notifier(notifier)
{
    m_countTimer.setSingleShot(true);
    m_countTimer.setInterval(kCountInterval);
    connect(&m_countTimer, &QTimer::timeout, this, &RecordCommand::showCount);
    connect(&m_port, &SerialPort::bytesReceived, this, &RecordCommand::take);
    // A loss leaves the record going for the line's return, with what came
    // before it on the disk.
    connect(&m_port, &SerialPort::portLost, this, [this] {
        if (m_record)
            m_record->flush();
    });
    connect(&m_window.lineMenu(), &LineMenu::recordStartAsked, this, &RecordCommand::ask);
    connect(&m_window.lineMenu(), &LineMenu::recordStopAsked, this, &RecordCommand::stop);
    // Every end of the program closes the main window ("終了", its frame, a
    // signal), just before the port closes.
    m_window.installEventFilter(this);
}

RecordCommand::~RecordCommand()
{
    m_programEnding = true;
    stop();
}

bool RecordCommand::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::Close) {
        m_programEnding = true;
        stop();
    }
    return QObject::eventFilter(watched, event);
}

void RecordCommand::ask()
{
    if (m_record || m_window.isEnding())
        return;
    auto *dialog =
        new QFileDialog(&m_window, tr("記録するファイル"), m_lastPath.isEmpty() ? m_startFolder : m_lastPath);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    connect(dialog, &QFileDialog::fileSelected, this, &RecordCommand::fileChosen);
    dialog->open();
}

void RecordCommand::fileChosen(const QString &path)
{
    // The program may have ended, or a record begun, while the dialog was up.
    if (path.isEmpty() || m_record || m_window.isEnding() || m_programEnding)
        return;
    m_lastPath = path;
    // A file that cannot be recorded into is refused before any question
    // about adding to it.
    if (const Result usable = LineRecord::check(path); !usable) {
        m_notifier.message(recordStartFailureText(path, usable.failure()));
        return;
    }
    if (!QFileInfo::exists(path)) {
        startAsked(path, LineRecord::Opening::Replace);
        return;
    }
    auto *box =
        new QMessageBox(QMessageBox::NoIcon, tr("記録開始"),
                        tr("ファイル %1 はすでにあります。記録を追記しますか、上書きしますか?").arg(path),
                        QMessageBox::NoButton, &m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *append = box->addButton(tr("追記"), QMessageBox::AcceptRole);
    QPushButton *replace = box->addButton(tr("上書き"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(tr("キャンセル"), QMessageBox::RejectRole);
    box->setDefaultButton(append);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, append, replace, path] {
        const QAbstractButton *clicked = box->clickedButton();
        if (clicked == append)
            startAsked(path, LineRecord::Opening::Append);
        else if (clicked == replace)
            startAsked(path, LineRecord::Opening::Replace);
    });
    box->open();
}

void RecordCommand::startAsked(const QString &path, LineRecord::Opening how)
{
    // The program may have ended, or a record begun, while the box was up.
    if (m_record || m_window.isEnding() || m_programEnding)
        return;
    if (const Result started = start(path, how); !started)
        m_notifier.message(recordStartFailureText(path, started.failure()));
}

QString RecordCommand::startFolder() const
{
    return m_lastPath.isEmpty() ? m_startFolder : QFileInfo(m_lastPath).absolutePath();
}

Result RecordCommand::start(const QString &path, LineRecord::Opening how)
{
    if (m_record)
        return {};
    ResultOf<std::unique_ptr<LineRecord>> opened = LineRecord::open(path, how);
    if (!opened)
        return opened.failure();
    m_record = std::move(opened).value();
    const LineRecord *record = m_record.get();
    connect(record, &LineRecord::failed, this, [this, record, path](const Failure &failure, qint64 written) {
        recordFailed(record, path, failure, written);
    });
    connect(record, &LineRecord::recreated, this, [this, record, path] { recordRecreated(record, path); });
    m_name = QFileInfo(path).fileName();
    m_window.lineMenu().setRecording(true);
    m_window.lineStatus().setRecord(m_name, 0);
    return {};
}

void RecordCommand::stop()
{
    if (!m_record)
        return;
    // Out of m_record first: a failure the last writes meet is told from
    // inside stop().
    const std::unique_ptr<LineRecord> record = std::move(m_record);
    showStopped();
    record->stop();
    // Where the record was kept and how much, unless the last writes failed
    // (their message says what the file holds) or the program is ending.
    if (!m_programEnding && !m_window.isEnding() && record->written() == record->taken())
        m_window.lineStatus().showNote(
            tr("記録を止めました (%1 B):\n%2")
                .arg(byteCountText(record->written()), QFileInfo(record->path()).absoluteFilePath()));
}

void RecordCommand::take(const QByteArray &bytes)
{
    if (!m_record)
        return;
    m_record->append(bytes);
    if (!m_countTimer.isActive())
        m_countTimer.start();
}

void RecordCommand::showCount()
{
    if (!m_record)
        return;
    m_window.lineStatus().setRecord(m_name, m_record->written());
    // The last bytes reach the file a moment after they came: one more
    // round shows them, then the timer rests until more come.
    if (m_record->written() < m_record->taken() && m_record->isRunning())
        m_countTimer.start();
}

void RecordCommand::showStopped()
{
    m_countTimer.stop();
    m_window.lineMenu().setRecording(false);
    m_window.lineStatus().clearRecord();
}

void RecordCommand::recordFailed(const LineRecord *record, const QString &path, const Failure &failure,
                                 qint64 written)
{
    // Raised from the record's own call: it goes once that call is over.
    if (m_record.get() == record) {
        m_record.release()->deleteLater();
        showStopped();
    }
    const QString text = recordFailureText(path, failure, byteCountText(written));
    // At the program's end a box would hold it up (a signal's end has nobody
    // to dismiss it): the terminal hears of it instead.
    if (m_programEnding || m_window.isEnding()) {
        std::fprintf(stderr, "korvela: %s\n", qPrintable(text));
        return;
    }
    m_window.lineStatus().setRecordStopped(QFileInfo(path).fileName());
    m_notifier.message(text);
}

void RecordCommand::recordRecreated(const LineRecord *record, const QString &path)
{
    const QString text = recordRecreatedText(path, byteCountText(record->written()));
    if (m_programEnding || m_window.isEnding()) {
        std::fprintf(stderr, "korvela: %s\n", qPrintable(text));
        return;
    }
    if (m_record.get() == record)
        showCount();
    // The record goes on: the operator is told without being held up.
    m_notifier.notice(text);
}
