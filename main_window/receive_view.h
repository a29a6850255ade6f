#pragma once

#include "main_window/line_break_joiner.h"

#include <QObject>
#include <QString>

#include <chrono>

class EndFollower;
class QTimer;
class TextArea;

// Puts received text, the capture status and loaded text into the text area,
// and reads the area back as the program's text.
//
// The area lays out a whole paragraph again on every change, and a paragraph
// without break opportunities costs more than its length to lay out, while
// each paragraph costs more than its characters to add and to keep. So lines
// go into a paragraph until it is kMaxParagraph characters long, and it ends
// at its last line break; a single line longer than that is
// continued in a new paragraph marked as a continuation, whose start reads
// back as nothing (TextArea). What the area reads back is exactly what was
// put in.
//
// Text waits in a queue and goes into the area in slices between turns of
// the event loop, so the window keeps answering whatever arrives or is
// loaded. The area shows the end of its text while the operator follows it
// (EndFollower).
class ReceiveView : public QObject
{
    Q_OBJECT

public:
    explicit ReceiveView(TextArea *area, QObject *parent = nullptr);

    // Received text, appended after what the area holds.
    void append(QStringView received);
    // The capture status, which replaces the area's text.
    void showStatus(const QString &status);
    // Replaces the area's text; CR LF, CR and LF each become a break.
    void setText(QStringView text);
    // Forgets what waits for the area.
    void drop();

    // The area's text with CR LF at every line break, after taking in
    // everything that waits.
    QString text();

    bool isCaughtUp() const { return !m_statusWaiting && m_offset == m_queue.size(); }
    // The characters the area holds and those waiting for it.
    qsizetype length() const;

    static constexpr qsizetype kMaxParagraph = 2048;

private:
    void insertSlice();
    void insertAll();
    void waitForMore();
    // How long until the line counts as quiet, and a slice may follow the
    // last one.
    std::chrono::milliseconds quietWait() const;
    void quietDue();
    void schedule();
    // Inserts what waits, for as long as a slice may take unless
    // `untilEmpty`; with `wholeLines`, up to the last line break only. False
    // when the slice's time ran out first.
    bool insertQueued(bool untilEmpty, bool wholeLines);

    TextArea *m_area = nullptr;
    EndFollower *m_follower = nullptr;
    LineBreakJoiner m_joiner;
    // Text in the area's form (line separators and paragraph ends), from
    // m_offset on still to be inserted.
    QString m_queue;
    qsizetype m_offset = 0;
    QString m_status;
    bool m_statusWaiting = false;
    QTimer *m_timer = nullptr;
    QTimer *m_quietTimer = nullptr;
    std::chrono::steady_clock::time_point m_lastInsert;
    std::chrono::steady_clock::time_point m_lastArrival;
};
