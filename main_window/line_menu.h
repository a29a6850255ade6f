#pragma once

#include "platform/serial_port.h"

#include <QMenu>

// The menu "回線": the ports the system lists, any other port by its path,
// the output lines DTR and RTS, a break, the record of the line and the view
// of its bytes. It says what the operator chose;
// the main window carries it out.
class LineMenu final : public QMenu
{
    Q_OBJECT

public:
    LineMenu(SerialPort &port, QWidget *parent = nullptr);

    // Lists the ports afresh and shows the port's state: the open port
    // checked, DTR and RTS as the line has them, greyed where the line has
    // none, RTS greyed while RTS/CTS flow control owns it. Run each time the
    // menu opens; until then the menu lists no port.
    void refresh();

    QAction *dtrItem() const { return m_dtr; }
    QAction *rtsItem() const { return m_rts; }
    QAction *breakItem() const { return m_break; }
    QAction *otherPortItem() const { return m_other; }
    QAction *recordStartItem() const { return m_recordStart; }
    QAction *recordStopItem() const { return m_recordStop; }
    QAction *byteViewItem() const { return m_byteView; }
    // Whether a record runs: "記録開始…" and "記録停止" follow it.
    void setRecording(bool recording);
    // The items of the listed ports, as the last refresh made them; each
    // item's data is the path it opens.
    QList<QAction *> portItems() const { return m_portItems; }

signals:
    void portChosen(const QString &path);
    void otherPortAsked();
    void outputLineSet(OutputLine line, bool on);
    void breakAsked();
    void recordStartAsked();
    void recordStopAsked();
    void byteViewAsked();

private:
    SerialPort &m_port;
    QList<QAction *> m_portItems;
    QAction *m_portsEnd = nullptr;
    QAction *m_other = nullptr;
    QAction *m_dtr = nullptr;
    QAction *m_rts = nullptr;
    QAction *m_break = nullptr;
    QAction *m_recordStart = nullptr;
    QAction *m_recordStop = nullptr;
    QAction *m_byteView = nullptr;
};
