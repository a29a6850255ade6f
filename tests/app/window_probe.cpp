// window_probe: opens the program's three windows as the program does, on
// whatever screen the platform gives it (QT_QPA_PLATFORM, QT_SCALE_FACTOR),
// and prints where each one went, for tst_on_screen. One line for the
// screen's area for windows, then one for each window:
//   screen X Y WIDTH HEIGHT
//   NAME X Y WIDTH HEIGHT X Y WIDTH HEIGHT SCROLLS TEXT TEXT
// the frame as designed (the designed place and size with the frame the
// platform drew), the frame as it opened, whether its form scrolls, and the
// height of its text area as designed and as it opened (0 for the file
// dialog, which has none).

#include "app/look.h"
#include "app/program.h"
#include "arrange/dump_window.h"
#include "file_dialog/file_dialog.h"
#include "main_window/main_window.h"
#include "tests/support/fake_clock.h"
#include "tests/support/port_double.h"
#include "tests/support/recording_notifier.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <cstdio>

namespace {

QByteArray rectText(const QRect &r)
{
    return QByteArray::number(r.x()) + ' ' + QByteArray::number(r.y()) + ' ' + QByteArray::number(r.width()) +
        ' ' + QByteArray::number(r.height());
}

bool scrolls(const QWidget &window)
{
    for (const QScrollArea *area : window.findChildren<QScrollArea *>()) {
        if (area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible())
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installClassicLook();
    PortDouble port;
    RecordingNotifier notifier;
    FakeClock clock;
    FakeTimer timer{clock};
    Program program(port, notifier, clock, timer);

    QWidget *const windows[] = {&program.mainWindow(), &program.dumpWindow(), &program.fileDialog()};
    auto textHeight = [](const QWidget *window) {
        const auto *text = window->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
        return text ? text->height() : 0;
    };
    QRect designed[3];
    int designedText[3] = {};
    for (int i = 0; i < 3; ++i) {
        designed[i] = QRect(windows[i]->pos(), windows[i]->size());
        designedText[i] = textHeight(windows[i]);
    }

    program.start();
    program.dumpWindow().showArranged(QStringLiteral("01,02,"));
    program.fileDialog().openDialog();
    for (QWidget *window : windows) {
        if (!QTest::qWaitForWindowExposed(window)) {
            std::fprintf(stderr, "window_probe: %s was not shown\n", qPrintable(window->objectName()));
            return 1;
        }
    }
    // The fits that follow each show.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    std::printf("screen %s\n", rectText(QGuiApplication::primaryScreen()->availableGeometry()).constData());
    for (int i = 0; i < 3; ++i) {
        QWidget *window = windows[i];
        const QMargins margins = window->windowHandle()->frameMargins();
        const QRect designedFrame(designed[i].topLeft(), designed[i].size().grownBy(margins));
        std::printf("%s %s %s %d %d %d\n", qPrintable(window->objectName()),
                    rectText(designedFrame).constData(), rectText(window->frameGeometry()).constData(),
                    scrolls(*window) ? 1 : 0, designedText[i], textHeight(window));
    }
    return notifier.texts.isEmpty() ? 0 : 1;
}
