#pragma once

#include <QObject>

class QAbstractScrollArea;
class QScrollBar;
class QWidget;

// Keeps a growing view at its end while the operator follows the end.
//
// Following is the operator's state, not the scroll bar's: scrolling up (the
// wheel, the bar, the view's keys, a drag that selects past its top) turns
// it off, scrolling back to the end turns it on, and nothing else touches
// it: not a resize, a font, a layout pass, rows forgotten at the top or text
// replaced. At every change of the view's range or place it knows whether
// the view was at the end before, and goes to the end after.
//
// "At the end" read from the bar at a change is no guide: a view lays
// itself out a turn of the event loop after a change, and a resize moves the
// end and leaves the place. So the operator's moves are told from the
// program's by their cause: the bar's own actions (its arrows, its trough,
// its slider, the wheel anywhere over the view), and the view's keys and
// mouse buttons, judged by where they left the view once it has handled
// them. A text view's keys scroll it with the bar's signals blocked, so only
// the outcome tells. While a button is down on the view, the view holds
// still under it.
class EndFollower final : public QObject
{
    Q_OBJECT

public:
    // Follows `area`'s vertical bar; the follower lives as long as the area.
    explicit EndFollower(QAbstractScrollArea &area);

    // Goes to the end while following, unless the operator's hand is on the
    // view: after a change the view made.
    void keepAtEnd();
    // What the view held above its place went, `distance` steps of the bar
    // (rows forgotten at the top): the place moves up as far, at most to the
    // top, so that the view shows what it showed, and the move is none of
    // the operator's. A view that follows goes on to the end instead, once
    // the operator's hand is off it.
    void contentGoneAbove(int distance);
    bool following() const { return m_following; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void barAction();
    void operatorInput();
    void queueJudgement();
    bool isHeld();
    void judge();
    bool showsEnd() const;

    QAbstractScrollArea &m_area;
    QWidget *m_viewport = nullptr;
    QScrollBar *m_bar = nullptr;
    bool m_following = true;
    // Our own move to the end is under way.
    bool m_moving = false;
    // The operator's input waits to be judged, from where it found the view.
    bool m_judging = false;
    bool m_judgeQueued = false;
    int m_before = 0;
    // A mouse button went down on the view and has not come up: the view
    // holds still under it (a drag selects, scrolling as it goes).
    bool m_held = false;
};
