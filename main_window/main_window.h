#pragma once

#include "main_window/capture.h"
#include "platform/line_settings.h"
#include "platform/result.h"

#include <QMainWindow>

#include <optional>
#include <utility>

class QAction;
class QButtonGroup;
class QCheckBox;
class ReceiveView;
class TextArea;
class Notifier;
class SerialPort;

// The main window: the line options, the text area that is the program's one
// document, every main command, and the serial port it holds for the whole
// run.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(SerialPort &port, Notifier &notifier, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the port; a port that cannot be opened is reported and stays closed.
    void openPort();

    SerialPort &serialPort() { return m_port; }
    Capture &capture() { return m_capture; }
    const Capture &capture() const { return m_capture; }

    // The text area's text, with CR LF at every line break.
    QString textAreaText();
    // Replaces the text area's text; CR LF, CR and LF each become a break.
    // Taken by value, so a caller that moves a large text in does not keep a
    // third copy of it alive while the area takes its own.
    void setTextAreaText(QString text);

    // The menu command that opens the file dialog (openFileDialog); off while
    // an upload runs.
    void setFileCommandEnabled(bool enabled);
    bool fileCommandEnabled() const;

    // True once "終了" has started to end the program.
    bool isEnding() const { return m_ending; }

    // Tell the operator, without holding up the window, that the lost device
    // is back and the port open again, or back but refusing to open.
    void lineReturned();
    void lineRefused(const Failure &failure);

signals:
    // The menu command "ファイル送信：保存：読込".
    void openFileDialog();
    // "データ整列": the text area's text is to be arranged.
    void arrange();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void sendArea();
    void exitProgram();
    void applySettings();
    void clearText();
    void sendCarriageReturn();
    void clearCapture();
    void binaryModeChanged();
    void showAbout();
    void readInput();
    void lineLost(const QString &reason);
    bool applyLineOptions(bool setInputMode);
    void noticeKeptLine();
    bool requirePortOpen();
    void dropReceived();

    SerialPort &m_port;
    Notifier &m_notifier;
    Capture m_capture;
    TextArea *m_text = nullptr;
    ReceiveView *m_view = nullptr;
    QCheckBox *m_binaryMode = nullptr;
    QAction *m_fileCommand = nullptr;
    QButtonGroup *m_groups[5] = {};
    bool m_ending = false;
    // The choice and what the line kept of it, when last told to the operator.
    std::optional<std::pair<LineState, LineState>> m_keptNotice;
};
