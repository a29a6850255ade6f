#include "app/shown_report.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

// Watches the application's events for the window's first exposure: the
// window's platform window is made only as it is shown.
class ShownReport final : public QObject
{
public:
    explicit ShownReport(QWidget &window) : QObject(&window), m_window(&window) { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose || !m_window || watched != m_window->windowHandle() ||
            !m_window->windowHandle()->isExposed())
            return false;
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void reportWhenShown(QWidget &window)
{
    if (qEnvironmentVariableIsEmpty("KORVELA_REPORT_SHOWN"))
        return;
    QCoreApplication::instance()->installEventFilter(new ShownReport(window));
}
