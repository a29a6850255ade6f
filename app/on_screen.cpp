#include "app/on_screen.h"

#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Fits its window onto the screen once it is shown, and again when the
// frame's size becomes known: on X11 the window manager adds the frame after
// the window is mapped. Qt reports it with the move that follows where the
// manager moves the window into its frame; where the window stays put (a
// window moved while it had no frame yet), only its exposure in the frame
// says so.
class ScreenKeeper final : public QObject
{
public:
    explicit ScreenKeeper(QWidget &window) : QObject(&window), m_window(window)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_handle) {
            if (event->type() == QEvent::Expose && m_window.isVisible() && frameMargins() != m_margins)
                fit();
            return false;
        }
        if (watched != &m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (QWindow *handle = m_window.windowHandle(); handle && handle != m_handle) {
                m_handle = handle;
                handle->installEventFilter(this);
            }
            // Not yet: a window placed before it was first shown has its
            // frame put there only after this event, so its geometry does
            // not say yet where the frame will stand.
            QTimer::singleShot(0, this, [this] { fit(); });
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_window.isVisible() && frameMargins() != m_margins)
                fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QMargins frameMargins() const
    {
        const QWindow *handle = m_window.windowHandle();
        return handle ? handle->frameMargins() : QMargins();
    }

    void fit()
    {
        m_margins = frameMargins();
        const QScreen *screen = m_window.screen();
        if (!m_window.isVisible() || !screen)
            return;
        const QRect frame = m_window.frameGeometry();
        const QRect placed = frameOnScreen(frame, screen->availableGeometry());
        if (placed == frame)
            return;
        const QSize client = placed.marginsRemoved(m_margins).size();
        m_window.setMinimumSize(m_window.minimumSize().boundedTo(client));
        m_window.resize(client);
        m_window.move(placed.topLeft());
    }

    QWidget &m_window;
    QPointer<QWindow> m_handle;
    QMargins m_margins;
};

class AboveKeeper final : public QObject
{
public:
    AboveKeeper(QWidget &window, QWidget &owner) : QObject(&window), m_window(window), m_owner(&owner)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show && m_owner) {
            // The owner's window exists once it has been shown; otherwise
            // it is made now, unseen.
            if (!m_owner->windowHandle())
                m_owner->winId();
            if (QWindow *handle = m_window.windowHandle())
                handle->setTransientParent(m_owner->windowHandle());
        }
        return false;
    }

private:
    QWidget &m_window;
    QPointer<QWidget> m_owner;
};

} // namespace

QRect frameOnScreen(const QRect &frame, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    const QSize size = frame.size().boundedTo(available.size());
    const int left =
        std::clamp(frame.left(), available.left(), available.left() + available.width() - size.width());
    const int top =
        std::clamp(frame.top(), available.top(), available.top() + available.height() - size.height());
    return QRect(QPoint(left, top), size);
}

void keepOnScreen(QWidget &window)
{
    new ScreenKeeper(window);
}

void keepAbove(QWidget &window, QWidget &owner)
{
    // The X11 platform tells the window manager of a transient parent
    // (WM_TRANSIENT_FOR) only for a dialog's kind of window; a plain window
    // would be raised when shown and fall behind its owner at the owner's
    // next activation.
    window.setWindowFlags((window.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    new AboveKeeper(window, owner);
}
