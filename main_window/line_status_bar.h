#pragma once

#include "platform/line_settings.h"
#include "platform/serial_port.h"

#include <QStatusBar>

#include <chrono>
#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;

// How the port stands, as the status bar says it.
enum class PortState { Open, Closed, WaitingForReturn, CannotOpen };

// The line in the usual short form, as it runs: "9600 8N1 フロー無し",
// "2400 7E2 XON/XOFF+RTS/CTS".
QString lineSummary(const LineState &line);
// A count of bytes with its thousands grouped: "12,345".
QString byteCountText(qint64 count);
// The modem input lines, each on (●) or off (○): "CTS● DSR○ DCD○ RI○";
// "—" for a line without them.
QString modemLinesText(const std::optional<ModemLines> &lines);

// The bar under the designed form: which device, how it stands, what the
// line runs as, the bytes that crossed it and its modem input lines.
class LineStatusBar final : public QStatusBar
{
    Q_OBJECT

public:
    explicit LineStatusBar(QWidget *parent = nullptr);

    void setDevice(const QString &device);
    // `reason`: why a port cannot be opened, shown as the state's tooltip.
    void setState(PortState state, const QString &reason = QString());
    // nullopt: nothing is known of the line (no port opened yet).
    void setLine(const std::optional<LineState> &line);
    // The counts are shown once the line has been quiet for a moment (the
    // end of a burst shows at once) and at most ten times a second while
    // bytes keep coming, so that a line at full speed costs the window no
    // work per read.
    void setCounts(qint64 received, qint64 sent);
    // "未表示 12,345 文字" beside the bytes received: the received characters
    // the text area has not shown since it reached its bound, shown as the
    // counts are; nothing while there are none.
    void setNotShown(qint64 characters);
    void setModemLines(const std::optional<ModemLines> &lines);
    // "送信待ち 1,234 B" while bytes wait to go out (XOFF, CTS low, a slow
    // line); nothing when none do.
    void setWaiting(qint64 bytes);
    // "記録: NAME  12,345 B" while a record runs (its file's name, the bytes
    // in it); nothing otherwise.
    void setRecord(const QString &name, qint64 bytes);
    // "記録中止: NAME" after a record stopped by itself, until the next one.
    void setRecordStopped(const QString &name);
    void clearRecord();

    // What an action just did ("ブレークを送信しました (250 ms)"), shown in
    // place of the fields for noteTime() or until the next note: each line
    // of `text` on a row of its own, shortened in its middle where it does
    // not fit, whole in its tooltip. The fields go on being kept up to date
    // under it.
    void showNote(const QString &text);
    // The note shown now; empty when none is.
    QString note() const;
    static constexpr std::chrono::milliseconds kNoteTime{8000};
    void setNoteTime(std::chrono::milliseconds time);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void countsDue();
    void showCounts();
    void fitDevice();

    QLabel *m_device = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_line = nullptr;
    QLabel *m_received = nullptr;
    QLabel *m_notShown = nullptr;
    QLabel *m_sent = nullptr;
    QLabel *m_waiting = nullptr;
    QLabel *m_modem = nullptr;
    QLabel *m_record = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_fields = nullptr;
    QLabel *m_note = nullptr;
    QTimer *m_noteTimer = nullptr;
    QTimer *m_countTimer = nullptr;
    qint64 m_receivedCount = 0;
    qint64 m_sentCount = 0;
    qint64 m_notShownCount = 0;
    std::chrono::steady_clock::time_point m_countsChanged;
    std::chrono::steady_clock::time_point m_countsShown;
};
