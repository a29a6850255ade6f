#pragma once

#include "platform/event_pump.h"

#include <QWidget>

#include <optional>

class Clock;
class Form1;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
struct UploadOutcome;

// The file dialog "送信、入力、保存": the drive, folder and file lists that
// follow one another, and the six commands that save the text area or the
// capture, load a file, or upload one to the device over the main window's
// port.
class Form3 : public QWidget
{
    Q_OBJECT

public:
    Form3(Form1 &main, Clock &clock, EventPump pump, QWidget *parent = nullptr);
    ~Form3() override;

    // Shows the dialog as it starts: the program's current folder, Text1 and
    // Text3 empty, Text2 "８". An open dialog is only brought to the front.
    void openDialog();

    // The folder that Dir1 has chosen and File1 shows.
    QString folder() const { return m_folder; }
    // Moves Dir1 to `path` and lists its files in File1.
    void setFolder(const QString &path);

protected:
    // Closing the dialog, from its frame or with Escape, while an upload runs
    // stops the upload after the unit in flight.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Upload { Bytes, Items, Blocks };
    // What the operator asked of a running upload: nothing yet, to stop it
    // (Escape, the dialog stays), or to stop it and close the dialog.
    enum class Stop { None, Stay, Close };

    void buildControls();
    void startAfresh();
    void fillDrives();
    void selectDriveOf(const QString &path);

    void Drive1_Change();
    void Dir1_Change();
    void Dir1_activated(QListWidgetItem *item);
    void File1_Click();

    void Command1_Click();
    void Command2_Click();
    void Command4_Click();
    void runUpload(Upload kind);

    // The file selected in File1, or empty.
    QString selectedFile() const;
    // The path of the file selected in File1; reports and gives empty when none is.
    QString selectedPath();
    // The path of the name in Text1; reports and gives empty when the name is empty.
    QString newNamePath();
    void setCommandsEnabled(bool enabled);
    void reportUploadFailure(Upload kind, const UploadOutcome &outcome, const std::optional<QString> &lost);

    Form1 &m_main;
    Clock &m_clock;
    EventPump m_pump;
    QString m_folder;
    // The folder File1 listed last, so a refresh can keep its selection.
    QString m_listed;
    bool m_uploading = false;
    Stop m_stop = Stop::None;

    QLabel *m_labels[6] = {};
    QComboBox *m_drive1 = nullptr;
    QListWidget *m_dir1 = nullptr;
    QListWidget *m_file1 = nullptr;
    QLineEdit *m_text1 = nullptr;
    QLineEdit *m_text2 = nullptr;
    QLineEdit *m_text3 = nullptr;
    QPushButton *m_commands[6] = {};
};
