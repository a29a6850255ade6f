#pragma once

#include "platform/serial_port.h"

#include <QMenu>

#include <functional>
#include <optional>

// The menu "回線": the ports the system lists, any other port by its path,
// closing the port and opening it again, the speeds past the designed
// buttons, the output lines DTR and RTS, dropping the output that waits, a
// break, the record of the line and the view of its bytes. It says what the operator chose;
// the main window carries it out.
class LineMenu final : public QMenu
{
    Q_OBJECT

public:
    LineMenu(SerialPort &port, QWidget *parent = nullptr);

    // The speeds the submenu "速度" offers, past the designed 300 to 9600.
    static constexpr int kSpeeds[] = {19200, 38400, 57600, 115200, 230400, 460800, 921600};

    // Lists the ports afresh and shows the port's state: the open port
    // checked, "ポートを閉じる" and "ポートを開く" greyed where they cannot act,
    // DTR and RTS as the line has them, greyed where the line has none, RTS
    // greyed while RTS/CTS flow control owns it. Each greyed item says why
    // in its tooltip. Run each time the menu opens; until then the menu
    // lists no port.
    void refresh();
    // The same without listing the ports again, for the main window to run
    // whenever the port opens, closes or is lost, so that the items act as
    // they show also where the menu is not opened (a shortcut, assistive
    // tools).
    void showPortState();
    // True while a lost line is waited for: "ポートを閉じる" then still acts,
    // ending the wait.
    void setReturnAwaited(std::function<bool()> awaited) { m_returnAwaited = std::move(awaited); }
    // The speed chosen in the submenu, ticked; a speed it does not list
    // stands ticked in an item of its own. nullopt: a designed button's
    // speed is chosen, and nothing in the submenu is ticked.
    void showSpeed(std::optional<int> baud);

    QAction *dtrItem() const { return m_dtr; }
    QAction *rtsItem() const { return m_rts; }
    QAction *breakItem() const { return m_break; }
    // "送信中止", enabled only while output waits for the line.
    QAction *dropOutputItem() const { return m_dropOutput; }
    QAction *otherPortItem() const { return m_other; }
    QAction *closePortItem() const { return m_closePort; }
    QAction *openPortItem() const { return m_openPort; }
    QMenu *speedMenu() const { return m_speedMenu; }
    // The items of kSpeeds, in its order; each item's data is its speed.
    QList<QAction *> speedItems() const { return m_speedItems; }
    // The item of a speed chosen that kSpeeds does not list; hidden when
    // there is none.
    QAction *chosenSpeedItem() const { return m_chosenSpeed; }
    QAction *otherSpeedItem() const { return m_otherSpeed; }
    QAction *recordStartItem() const { return m_recordStart; }
    QAction *recordStopItem() const { return m_recordStop; }
    QAction *byteViewItem() const { return m_byteView; }
    // Whether a record runs: "記録開始…" and "記録停止" follow it.
    void setRecording(bool recording);
    // While an upload runs the whole menu is greyed, and its title says why.
    void setUploadRunning(bool running);
    // The items of the listed ports, as the last refresh made them; each
    // item's data is the path it opens.
    QList<QAction *> portItems() const { return m_portItems; }

signals:
    void portChosen(const QString &path);
    void otherPortAsked();
    void closeAsked();
    void openAsked();
    void speedChosen(int baud);
    void otherSpeedAsked();
    void outputLineSet(OutputLine line, bool on);
    void breakAsked();
    void dropOutputAsked();
    void recordStartAsked();
    void recordStopAsked();
    void byteViewAsked();

private:
    void showOutputWaiting(qint64 waiting);

    SerialPort &m_port;
    QList<QAction *> m_portItems;
    QAction *m_portsEnd = nullptr;
    QAction *m_other = nullptr;
    QAction *m_closePort = nullptr;
    QAction *m_openPort = nullptr;
    QMenu *m_speedMenu = nullptr;
    QList<QAction *> m_speedItems;
    QAction *m_chosenSpeed = nullptr;
    QAction *m_otherSpeed = nullptr;
    std::function<bool()> m_returnAwaited;
    QAction *m_dtr = nullptr;
    QAction *m_rts = nullptr;
    QAction *m_break = nullptr;
    QAction *m_dropOutput = nullptr;
    QAction *m_recordStart = nullptr;
    QAction *m_recordStop = nullptr;
    QAction *m_byteView = nullptr;
};
