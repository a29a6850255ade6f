// The reference of startup_bench: the least a Qt Widgets program does to put
// a window with a word on it on the screen (a window without any text never
// loads the fonts, which any window with a caption does). With
// KORVELA_REPORT_SHOWN set it prints "shown" at the window's first exposure,
// as the program does (app/shown_report.h).
//   bare_window [--japanese]   the word in Japanese, in the program's font

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QFont>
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
    const bool japanese = argc > 1 && QByteArray(argv[1]) == "--japanese";
    if (japanese) {
        // The families and size of the program's interfaceFont()
        // (app/look.h), written out: linking the program's look would bring
        // its serial libraries into the reference's start.
        QFont font;
        font.setFamilies({QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP")});
        font.setPointSize(9);
        QApplication::setFont(font);
    }
    QWidget window;
    window.resize(450, 480);
    QLabel caption(japanese ? QStringLiteral("送信、入力、保存") : QStringLiteral("Korvela"), &window);
    ShownReport report(window);
    if (!qEnvironmentVariableIsEmpty("KORVELA_REPORT_SHOWN"))
        app.installEventFilter(&report);
    window.show();
    return QApplication::exec();
}
