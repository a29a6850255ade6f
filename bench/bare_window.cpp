// The reference of startup_bench: the least a Qt Widgets program does to put
// a window with a word on it on the screen (a window without any text never
// loads the fonts, which any window with a caption does). With
// KORVELA_REPORT_SHOWN set it prints "shown" at the window's first exposure,
// as the program does (app/shown_report.h).

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

class ShownReport final : public QObject
{
public:
    explicit ShownReport(QWidget &window) : m_window(window) { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_told && event->type() == QEvent::Expose && watched == m_window.windowHandle() &&
            m_window.windowHandle()->isExposed()) {
            m_told = true;
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
        }
        return false;
    }

private:
    QWidget &m_window;
    bool m_told = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(450, 480);
    QLabel caption(QStringLiteral("Korvela"), &window);
    ShownReport report(window);
    if (!qEnvironmentVariableIsEmpty("KORVELA_REPORT_SHOWN"))
        app.installEventFilter(&report);
    window.show();
    return QApplication::exec();
}
