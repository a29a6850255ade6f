// korvela-screenshots: pictures of the program's windows for the
// README, made from the real windows on a real line. A pseudo-terminal stands
// in for the serial line; a sample hexadecimal dump arrives on it as a device
// would send it, is arranged, and the file dialog is opened on a folder of
// sample files. On a desktop with a window manager (scripts/screenshots.sh
// runs it under scripts/desktop_session.sh) each window is taken from the
// screen with its frame, and a menu with the window it opens over; with
// --whole-screen the whole screen is saved last too (screen.png), every
// window as it is stacked. Elsewhere (offscreen) each window is drawn
// without a frame (QWidget::grab()).

#include "app/language.h"
#include "app/look.h"
#include "app/program.h"
#include "arrange/dump_window.h"
#include "byte_view/byte_table_model.h"
#include "byte_view/byte_view_window.h"
#include "file_dialog/file_dialog.h"
#include "main_window/line_menu.h"
#include "main_window/main_window.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/qt_serial_port.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Nothing should be said while the pictures are made; if something is, it
// goes to the terminal rather than into a modal box that would wait forever.
class TerminalNotifier final : public Notifier
{
public:
    void message(const QString &text, const QString &) override
    {
        std::fprintf(stderr, "korvela-screenshots: the program said: %s\n", qPrintable(text));
        m_said = true;
    }
    bool said() const { return m_said; }

private:
    bool m_said = false;
};

// Four lines of the dump the simulated device sends for DUMP, from its
// built-in image (byte i is (i*7 + i/256) & 0xFF).
QByteArray sampleDump()
{
    QByteArray dump;
    for (int i = 0; i < 64; ++i) {
        dump += QByteArray::number((i * 7 + i / 256) & 0xFF, 16).toUpper().rightJustified(2, '0') + ',';
        if (i % 16 == 15)
            dump += "\r\n";
    }
    return dump;
}

bool waitFor(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(5000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    QApplication::processEvents();
    return true;
}

// On a desktop: a window manager frames the windows, and the screen shows
// them as the operator sees them.
bool onDesktop()
{
    return QGuiApplication::platformName() == u"xcb";
}

// What the screen shows in `area` (the program's coordinates), once the
// windows in it have been framed and drawn.
QPixmap screenArea(const QList<QWidget *> &windows, const QRect &area)
{
    waitFor([&] {
        return std::all_of(windows.cbegin(), windows.cend(), [](const QWidget *w) {
            return w->windowHandle() && w->windowHandle()->isExposed() &&
                (w->windowType() == Qt::Popup || !w->windowHandle()->frameMargins().isNull());
        });
    });
    // A few turns for the painting that the exposure asked for.
    const QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QScreen *screen = windows.first()->screen();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
}

bool save(QWidget &window, const QString &path)
{
    window.raise();
    window.activateWindow();
    QApplication::processEvents();
    const QPixmap picture = onDesktop() ? screenArea({&window}, window.frameGeometry()) : window.grab();
    if (picture.save(path))
        return true;
    std::fprintf(stderr, "korvela-screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

// The window with one of its menu bar's menus open over it, as the operator
// sees it: the menu is a window of its own, so it is drawn onto the window's
// picture where it stands.
bool saveWithMenu(QMainWindow &window, QMenu &menu, const QString &path)
{
    const QRect title = window.menuBar()->actionGeometry(menu.menuAction());
    menu.popup(window.menuBar()->mapToGlobal(title.bottomLeft()));
    if (!waitFor([&] { return menu.isVisible(); }))
        return false;
    QPixmap picture;
    if (onDesktop()) {
        picture = screenArea({&window, &menu}, window.frameGeometry().united(menu.geometry()));
    } else {
        picture = window.grab();
        QPainter painter(&picture);
        painter.drawPixmap(window.mapFromGlobal(menu.pos()), menu.grab());
    }
    menu.hide();
    if (picture.save(path))
        return true;
    std::fprintf(stderr, "korvela-screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

// The same with a submenu of the menu open beside it, as the operator sees
// it when pointing at its item.
bool saveWithSubmenu(QMainWindow &window, QMenu &menu, QMenu &submenu, const QString &path)
{
    const QRect title = window.menuBar()->actionGeometry(menu.menuAction());
    menu.popup(window.menuBar()->mapToGlobal(title.bottomLeft()));
    if (!waitFor([&] { return menu.isVisible(); }))
        return false;
    menu.setActiveAction(submenu.menuAction());
    const QRect item = menu.actionGeometry(submenu.menuAction());
    submenu.popup(menu.mapToGlobal(item.topRight()));
    if (!waitFor([&] { return submenu.isVisible(); }))
        return false;
    // The submenu may reach past the window's edge, as over a desktop: the
    // picture takes in all three, on the window's background.
    const QRect frame(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect all = frame.united(menu.geometry()).united(submenu.geometry());
    QPixmap picture(all.size());
    picture.fill(window.palette().color(QPalette::Window));
    if (onDesktop()) {
        picture = screenArea({&window, &menu, &submenu},
                             window.frameGeometry().united(menu.geometry()).united(submenu.geometry()));
    } else {
        QPainter painter(&picture);
        painter.drawPixmap(frame.topLeft() - all.topLeft(), window.grab());
        painter.drawPixmap(menu.pos() - all.topLeft(), menu.grab());
        painter.drawPixmap(submenu.pos() - all.topLeft(), submenu.grab());
    }
    submenu.hide();
    menu.hide();
    if (picture.save(path))
        return true;
    std::fprintf(stderr, "korvela-screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

// A folder with a few files of the kinds the file dialog works with.
QString sampleFolder()
{
    const QString folder = QDir::temp().filePath(QStringLiteral("korvela-samples"));
    QDir().mkpath(folder);
    const std::pair<const char *, QByteArray> files[] = {
        {"dump.txt", sampleDump()},
        {"items.dat", "1200,3400,5600\r\n7800,9000\r\n"},
        {"program.bin", QByteArray(1024, '\x5A')},
    };
    for (const auto &[name, bytes] : files) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    return folder;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // In the locale's language, as the program is: the README's pictures
    // are made under C.UTF-8, in the designed Japanese.
    const Translations translations(languageOf(localeVariables()));
    installClassicLook();
    QApplication::setApplicationName(QStringLiteral("Korvela"));
    QStringList arguments = QApplication::arguments();
    const bool wholeScreen = arguments.removeAll(QStringLiteral("--whole-screen")) > 0;
    if (arguments.size() != 2) {
        std::fprintf(stderr, "Usage: korvela-screenshots [--whole-screen] FOLDER\n");
        return 2;
    }
    const QDir out(arguments[1]);
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "korvela-screenshots: cannot make %s\n", qPrintable(out.path()));
        return 1;
    }

    int device = -1;
    int line = -1;
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&device, &line, name, &raw, nullptr) != 0) {
        std::perror("korvela-screenshots: openpty");
        return 1;
    }

    QDir::setCurrent(sampleFolder());
    QtSerialPort port(QString::fromLocal8Bit(name));
    TerminalNotifier notifier;
    SteadyClock clock;
    SteadyTimer timer;
    Program program(port, notifier, clock, timer);
    program.start();

    // The command a device answers with its dump, as the operator would send
    // it, so the view of the line's bytes shows both directions.
    if (!port.output(QByteArrayView("DUMP\r", 5))) {
        std::fprintf(stderr, "korvela-screenshots: cannot send on the line\n");
        return 1;
    }
    const QByteArray dump = sampleDump();
    if (::write(device, dump.constData(), size_t(dump.size())) != dump.size()) {
        std::perror("korvela-screenshots: write");
        return 1;
    }
    const QString expected = QString::fromLatin1(dump);
    if (!waitFor([&] { return program.mainWindow().textAreaText() == expected; })) {
        std::fprintf(stderr, "korvela-screenshots: the sample dump did not arrive in the text area\n");
        return 1;
    }

    // The status bar's count follows within a tenth of a second.
    auto *received = program.mainWindow().findChild<QLabel *>(QStringLiteral("lineReceived"));
    if (!waitFor([&] { return received && received->text() != QStringLiteral("受信 0 B"); })) {
        std::fprintf(stderr, "korvela-screenshots: the status bar did not count the sample dump\n");
        return 1;
    }

    bool ok = save(program.mainWindow(), out.filePath(QStringLiteral("main-window.png")));
    ok = saveWithMenu(program.mainWindow(), program.mainWindow().lineMenu(),
                      out.filePath(QStringLiteral("line-menu.png"))) &&
        ok;
    // A speed past the designed buttons runs, ticked in the submenu "速度".
    program.mainWindow().chooseSpeed(115200);
    ok = saveWithSubmenu(program.mainWindow(), program.mainWindow().lineMenu(),
                         *program.mainWindow().lineMenu().speedMenu(),
                         out.filePath(QStringLiteral("line-speed-menu.png"))) &&
        ok;
    program.mainWindow().lineMenu().byteViewItem()->trigger();
    ok = waitFor([&] {
             return program.byteViewWindow() && program.byteViewWindow()->isVisible() &&
                 program.byteViewWindow()->model()->rowCount() > 4;
         }) &&
        ok;
    ok = program.byteViewWindow() &&
        save(*program.byteViewWindow(), out.filePath(QStringLiteral("byte-view.png"))) && ok;
    if (program.byteViewWindow())
        program.byteViewWindow()->hide();
    program.mainWindow().findChild<QPushButton *>(QStringLiteral("Command4"))->click();
    ok = waitFor([&] { return program.dumpWindow().isVisible(); }) && ok;
    ok = save(program.dumpWindow(), out.filePath(QStringLiteral("arranged-dump.png"))) && ok;
    program.fileDialog().openDialog();
    ok = waitFor([&] { return program.fileDialog().isVisible(); }) && ok;
    ok = save(program.fileDialog(), out.filePath(QStringLiteral("file-dialog.png"))) && ok;
    if (wholeScreen) {
        // Every window open, as the manager stacks them: the file dialog
        // over the main window it serves.
        if (program.byteViewWindow())
            program.byteViewWindow()->show();
        program.fileDialog().raise();
        program.fileDialog().activateWindow();
        QList<QWidget *> shown{&program.mainWindow(), &program.dumpWindow(), &program.fileDialog()};
        if (program.byteViewWindow())
            shown << program.byteViewWindow();
        QScreen *screen = program.mainWindow().screen();
        const QPixmap all = onDesktop() ? screenArea(shown, screen->geometry()) : QPixmap();
        if (all.isNull() || !all.save(out.filePath(QStringLiteral("screen.png")))) {
            std::fprintf(stderr, "korvela-screenshots: cannot take the whole screen\n");
            ok = false;
        }
    }

    ::close(line);
    ::close(device);
    return ok && !notifier.said() ? 0 : 1;
}
