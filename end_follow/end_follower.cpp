#include "end_follow/end_follower.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

EndFollower::EndFollower(QAbstractScrollArea &area)
    : QObject(&area), m_area(area), m_viewport(area.viewport()), m_bar(area.verticalScrollBar())
{
    connect(m_bar, &QAbstractSlider::actionTriggered, this, &EndFollower::barAction);
    // The range moves with what the view holds, its size and its font; the
    // place moves with them too (a shorter range takes the place with it),
    // and an item view moves it to keep its current row in sight when that
    // row goes.
    connect(m_bar, &QAbstractSlider::rangeChanged, this, &EndFollower::keepAtEnd);
    connect(m_bar, &QAbstractSlider::valueChanged, this, &EndFollower::keepAtEnd);
    m_area.installEventFilter(this);
    m_viewport->installEventFilter(this);
}

bool EndFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_area) {
        // The view's own keys: its cursor keys, paging, typing at the end.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod)
            operatorInput();
    } else if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_held = true;
            operatorInput();
            break;
        case QEvent::MouseButtonRelease:
            m_held = false;
            operatorInput();
            break;
        default:
            break;
        }
    }
    return false;
}

void EndFollower::barAction()
{
    // The slider stands where the action takes the view: the wheel, an arrow,
    // the trough or the slider dragged.
    m_following = m_bar->sliderPosition() >= m_bar->maximum();
}

void EndFollower::operatorInput()
{
    if (!m_judging) {
        m_judging = true;
        m_before = m_bar->value();
    }
    queueJudgement();
}

void EndFollower::queueJudgement()
{
    // Judged once the view has handled the event (and while a button is
    // down, once it is let go).
    if (m_judgeQueued || isHeld())
        return;
    m_judgeQueued = true;
    QMetaObject::invokeMethod(this, &EndFollower::judge, Qt::QueuedConnection);
}

bool EndFollower::isHeld()
{
    // A button let go where the view did not hear it (a popup took it)
    // ends the hold as well.
    if (m_held && QGuiApplication::mouseButtons() == Qt::NoButton)
        m_held = false;
    return m_held;
}

void EndFollower::judge()
{
    m_judgeQueued = false;
    if (!m_judging || isHeld())
        return;
    m_judging = false;
    const int now = m_bar->value();
    if (now < m_before) {
        // Up, unless the end came up to meet it: text taken away at the end.
        m_following = now >= m_bar->maximum();
    } else if (now > m_before) {
        m_following = m_following || showsEnd();
    }
    keepAtEnd();
}

bool EndFollower::showsEnd() const
{
    if (m_bar->value() >= m_bar->maximum())
        return true;
    // A text view's keys show its last line a line short of the bar's end,
    // which has room for the document's margin below it.
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(&m_area)) {
        QTextCursor end(text->document());
        end.movePosition(QTextCursor::End);
        return text->cursorRect(end).bottom() < text->viewport()->height();
    }
    return false;
}

void EndFollower::contentGoneAbove(int distance)
{
    // A view that follows and is not held goes to the end as it is.
    if (distance <= 0 || (m_following && !m_judging))
        return;
    const int place = std::max(m_bar->minimum(), m_bar->value() - distance);
    // Input waiting to be judged is judged from the place moved with the
    // content, so that the program's move is not taken for the operator's.
    if (m_judging)
        m_before = std::max(m_bar->minimum(), m_before - distance);
    m_bar->setValue(place);
}

void EndFollower::keepAtEnd()
{
    if (m_moving)
        return;
    if (m_judging) {
        queueJudgement();
        return;
    }
    if (!m_following || m_bar->value() >= m_bar->maximum())
        return;
    m_moving = true;
    // Scrolling with the viewport showing measures the way from the old top
    // to the new one; a text view lays out every paragraph on it, and its
    // range grows as it does. The whole viewport is drawn anew anyway.
    const bool updates = m_viewport->updatesEnabled();
    m_viewport->setUpdatesEnabled(false);
    for (int tries = 0; tries < 3 && m_bar->value() < m_bar->maximum(); ++tries)
        m_bar->setValue(m_bar->maximum());
    m_viewport->setUpdatesEnabled(updates);
    m_moving = false;
}
