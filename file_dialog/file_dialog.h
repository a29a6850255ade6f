#pragma once

#include "file_dialog/upload_runner.h"

#include <QWidget>

class Clock;
class DialogHost;
class FolderBrowser;
class Notifier;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class SerialPort;
class Timer;

// The file dialog "送信、入力、保存": the drive, folder and file lists that
// follow one another, and the six commands that save the host's text area or
// capture, load a file into the text area, or upload one to the device over
// the port.
class FileDialog : public QWidget
{
    Q_OBJECT

public:
    FileDialog(SerialPort &port, Notifier &notifier, DialogHost &host, Clock &clock, Timer &timer,
               QWidget *parent = nullptr);
    ~FileDialog() override;

    // Shows the dialog as it starts: the program's current folder, the name
    // and count boxes empty, the delay box "８". An open dialog is only
    // brought to the front.
    void openDialog();
    // Where each opening starts instead: the folder shown, when it can be
    // shown, and the delay box's text; empty for the designed start.
    void setStartFolder(const QString &folder) { m_startFolder = folder; }
    void setStartDelay(const QString &delay) { m_startDelay = delay; }

    // The delay box's text.
    QString delayText() const;

    // The folder that the folder list has chosen and the file list shows.
    QString folder() const;
    // Moves the folder list to `path` and lists its files.
    void setFolder(const QString &path);

    // The six commands. An upload runs on after the call returns; the
    // dialog closes once it has sent the whole file.
    void saveText();
    void loadText();
    void saveCapture();
    void uploadBytes();
    void uploadItems();
    void uploadBlocks();

    // The upload the three upload commands run.
    UploadRunner &upload() { return *m_runner; }

protected:
    // Closing the dialog (from its frame) while an upload runs stops the
    // upload, and the dialog closes; Escape stops it and leaves the dialog
    // open, and closes the dialog when no upload runs. Either way the
    // operator is told what was sent.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void startAfresh();
    void upload(UploadRunner::Kind kind);

    // False, and reported, when no file of the folder shown can be reached:
    // a command must not put its name in another folder.
    bool folderReachable();
    // The path of the file selected in the file list; reports and gives empty
    // when none is, or when the folder cannot be reached.
    QString selectedPath();
    // The path of the name in the name box; reports and gives empty when the
    // name is empty, or when it is to go into a folder that cannot be reached.
    QString newNamePath();
    void setCommandsEnabled(bool enabled);

    SerialPort &m_port;
    Notifier &m_notifier;
    DialogHost &m_host;

    QLabel *m_labels[6] = {};
    QComboBox *m_drives = nullptr;
    QListWidget *m_folders = nullptr;
    QListWidget *m_files = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_delay = nullptr;
    QLineEdit *m_count = nullptr;
    QPushButton *m_commands[6] = {};
    FolderBrowser *m_browser = nullptr;
    std::unique_ptr<UploadRunner> m_runner;
    QString m_startFolder;
    QString m_startDelay;
};
