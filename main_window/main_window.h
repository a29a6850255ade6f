#pragma once

#include "main_window/capture.h"
#include "main_window/kept_line_notice.h"
#include "platform/line_settings.h"
#include "platform/result.h"
#include "platform/serial_port.h"

#include <QMainWindow>

#include <functional>
#include <optional>

class LineMenu;
class LineStatusBar;
class QAction;
class QButtonGroup;
class QCheckBox;
class QPushButton;
class ReceiveView;
class TextArea;
class Notifier;

// The main window: the line options, the text area that is the program's one
// document, every main command, and the serial port it holds for the whole
// run.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(SerialPort &port, Notifier &notifier, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Opens the port with the options as they stand; a port that cannot be
    // opened is reported and stays closed.
    void openPort();
    // Closes the port (its lock file goes) and opens `device` instead, as
    // openPort() does. An open port is kept, and the operator told why,
    // where `device` is found unfit before it is closed (SerialPort::
    // checkDevice()); one that still cannot be opened leaves the program on
    // no port. Nothing happens while an upload runs.
    void choosePort(const QString &device);
    // The box "その他のポート…" asking for any path, then choosePort().
    void askOtherPort();
    // "ポートを閉じる": closes the port (its lock file goes) and leaves it
    // closed; a lost line is no longer waited for. Nothing happens while an
    // upload runs.
    void closePort();

    // The line options as they stand: each frame's selected option, the
    // speed chosen in the menu "速度" where no designed speed button is
    // ticked; a frame without a selection keeps the value the line runs
    // with.
    LineState chosenLine() const;
    // Sets the options to `line` without applying them: the designed
    // button where the speed has one, else the menu's speed with no
    // designed button ticked; a value no option of a frame has leaves the
    // frame without a selection.
    void chooseLine(const LineState &line);
    // A speed from the menu "速度" or the box "その他の速度…": the designed
    // speed buttons are left unticked and the speed applies at once, with
    // the other options as they stand, and is read back from the line as
    // "setting" does. With the port closed it is the speed the port opens
    // with. Nothing happens while an upload runs.
    void chooseSpeed(int baud);
    // The box "その他の速度…" asking for any whole number of bits per
    // second, then chooseSpeed().
    void askOtherSpeed();

    LineStatusBar &lineStatus() { return *m_status; }
    LineMenu &lineMenu() { return *m_lineMenu; }

    SerialPort &serialPort() { return m_port; }
    Capture &capture() { return m_capture; }
    const Capture &capture() const { return m_capture; }

    // The text area's text, with CR LF at every line break.
    QString textAreaText();
    // Replaces the text area's text; CR LF, CR and LF each become a break.
    // Taken by value, so a caller that moves a large text in does not keep a
    // third copy of it alive while the area takes its own.
    void setTextAreaText(QString text);

    // The menu command that opens the file dialog (openFileDialog), the
    // menu "回線", "送信" and "ＣＲ送信"; off while an upload runs, which
    // has the line to itself.
    void setFileCommandEnabled(bool enabled);
    bool fileCommandEnabled() const;

    // The most characters received text fills the text area with; past it,
    // received text is not shown: the operator is told once where showing
    // stopped, and the status bar counts the characters not shown, until
    // "text Clear" makes room. The area holds about 4 bytes of memory per
    // character of Japanese text (less for letters), so at this bound the
    // whole program, with the log of the line's bytes full, stays under
    // 1 GiB resident for any text (receive_bench measures it); tests give a
    // small one.
    static constexpr qsizetype kReceivedTextLimit = qsizetype(192) * 1024 * 1024;
    void setReceivedTextLimit(qsizetype characters) { m_receivedTextLimit = characters; }

    // True while another tells the operator of a loss of the line: a running
    // upload does, with what it sent, in one message. The window then only
    // shows the loss in its status bar.
    void setLossToldElsewhere(std::function<bool()> told) { m_lossToldElsewhere = std::move(told); }

    // True once "終了" has started to end the program.
    bool isEnding() const { return m_ending; }

    // The box "Binary Mode": ticked, received bytes go to the capture.
    bool binaryMode() const;
    void setBinaryMode(bool on);

    // Tell the operator, without holding up the window, that the lost device
    // is back and the port open again, or back but refusing to open.
    void lineReturned();
    void lineRefused(const Failure &failure);

signals:
    // The menu command "ファイル送信：保存：読込".
    void openFileDialog();
    // "データ整列": the text area's text is to be arranged.
    void arrange();
    // The operator chose another port (open now or not), or closed the port
    // or opened it again: a line lost before is no longer waited for.
    void portChosen();
    // "setting", "送信" or "ＣＲ送信" wrote the options to the line.
    void lineApplied();
    // "終了", the window's frame or a signal ends the program: said once,
    // while every window still stands.
    void ending();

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
    void lineLost(const Failure &failure);
    bool applyLineOptions();
    void reopenPort();
    // The menu's speed chosen, no designed speed button ticked.
    void selectMenuSpeed(int baud);
    void noticeKeptLine();
    bool requirePortOpen();
    void dropReceived();
    void showReceived(const QString &text);
    void showLine();
    void setOutputLine(OutputLine line, bool on);
    void sendBreak();
    // "送信中止": drops what waits to go out, and says what went.
    void dropOutput();
    bool lineCommandsAllowed() const;

    SerialPort &m_port;
    Notifier &m_notifier;
    Capture m_capture;
    TextArea *m_text = nullptr;
    ReceiveView *m_view = nullptr;
    QCheckBox *m_binaryMode = nullptr;
    QAction *m_fileCommand = nullptr;
    QPushButton *m_sendButtons[2] = {};
    LineStatusBar *m_status = nullptr;
    LineMenu *m_lineMenu = nullptr;
    QButtonGroup *m_groups[5] = {};
    // The speed chosen in the menu "速度"; it stands while no designed speed
    // button is ticked.
    std::optional<int> m_menuSpeed;
    bool m_ending = false;
    std::function<bool()> m_lossToldElsewhere;
    qsizetype m_receivedTextLimit = kReceivedTextLimit;
    // Received characters not shown since the area reached its bound.
    qint64 m_notShown = 0;
    KeptLineNotice m_keptNotice;
    // How long "ブレーク送信" holds the line in a break.
    static constexpr int kBreakMs = 250;
    // A break the operator sent is under way.
    bool m_breakSent = false;
};
