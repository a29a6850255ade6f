#pragma once

#include "platform/line_record.h"
#include "platform/result.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class MainWindow;
class Notifier;
class SerialPort;

// The record of the line as the operator runs it: "記録開始…" and "記録停止"
// in the menu "回線", the field in the status bar, and the flushes the line
// and the program's end ask for. Every byte the port takes goes to the
// record, in either input mode, during an upload and across a reconnect.
class RecordCommand final : public QObject
{
    Q_OBJECT

public:
    RecordCommand(SerialPort &port, MainWindow &window, Notifier &notifier);
    // Stops the record, so that the file holds everything taken.
    ~RecordCommand() override;

    // "記録開始…": asks for the file with the standard file dialog, and for
    // a file that exists whether to add to it or replace it; a file that
    // cannot be recorded into is refused before that question. Returns with
    // the dialog open; the record starts when the answers come.
    void ask();
    // Starts a record on `path`; one already running goes on. A file that
    // cannot be opened is not told here: the caller says it where it fits.
    Result start(const QString &path, LineRecord::Opening how);
    // "記録停止": everything taken goes to the disk and the file is closed.
    void stop();

    // The folder "記録開始…" asks in first: the one of the file chosen last,
    // or the folder given, while none was chosen; empty for the program's
    // current folder.
    QString startFolder() const;
    void setStartFolder(const QString &folder) { m_startFolder = folder; }

    // The running record; null when there is none.
    const LineRecord *record() const { return m_record.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fileChosen(const QString &path);
    void startAsked(const QString &path, LineRecord::Opening how);
    void take(const QByteArray &bytes);
    void showCount();
    void showStopped();
    void recordFailed(const LineRecord *record, const QString &path, const Failure &failure, qint64 written);
    void recordRecreated(const LineRecord *record, const QString &path);

    SerialPort &m_port;
    MainWindow &m_window;
    Notifier &m_notifier;
    std::unique_ptr<LineRecord> m_record;
    QString m_name;
    QString m_lastPath;
    QString m_startFolder;
    // The count in the status bar follows the record while bytes come, and
    // an idle program is not woken for it.
    QTimer m_countTimer;
    bool m_programEnding = false;
};
