// The windows on a desktop with a window manager, as the operator has them:
// run by scripts/desktop_session.sh on an X server of its own under openbox,
// which frames, stacks and focuses them. What the manager did is read from
// the X server itself (xprop): the stacking order, the active window, each
// frame's extents and the area for windows.

#include "app/language.h"
#include "app/look.h"
#include "app/program.h"
#include "arrange/dump_window.h"
#include "byte_view/byte_view_window.h"
#include "file_dialog/file_dialog.h"
#include "main_window/line_menu.h"
#include "main_window/main_window.h"
#include "main_window/message_box_notifier.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/fake_clock.h"
#include "tests/support/port_double.h"
#include "tests/support/shown_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

Q_DECLARE_METATYPE(Language)

namespace {

QString xprop(const QStringList &arguments)
{
    QProcess run;
    run.start(QStringLiteral("xprop"), arguments);
    if (!run.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(run.readAllStandardOutput());
}

// The numbers of a property: "NAME(CARDINAL) = 1, 1, 20, 5" or
// "NAME(WINDOW): window id # 0x400006, 0x40001c".
QList<quint64> numbers(const QString &line)
{
    QList<quint64> out;
    const qsizetype from = std::max(line.indexOf(u'='), line.indexOf(u'#'));
    if (from < 0)
        return out;
    for (const QString &field : line.mid(from + 1).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const quint64 value = field.trimmed().toULongLong(&ok, 0);
        if (ok)
            out << value;
    }
    return out;
}

// The program's windows as the manager stacks them, bottom first.
QList<quint64> stacking()
{
    return numbers(xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
}

quint64 activeWindow()
{
    return numbers(xprop({QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")})).value(0);
}

// `upper` stands above `lower` in the manager's stacking.
bool above(const QWidget &upper, const QWidget &lower)
{
    const QList<quint64> order = stacking();
    const qsizetype up = order.indexOf(quint64(upper.winId()));
    const qsizetype down = order.indexOf(quint64(lower.winId()));
    return up >= 0 && down >= 0 && up > down;
}

// The area for windows, in device pixels.
QRect workArea()
{
    const QList<quint64> area = numbers(xprop({QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}));
    return area.size() >= 4 ? QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3])) : QRect();
}

// The window with the frame the manager put around it, in device pixels;
// invalid while it has none.
QRect framedWindow(const QWidget &window)
{
    const QList<quint64> extents = numbers(xprop(
        {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_FRAME_EXTENTS")}));
    if (extents.size() != 4)
        return {};
    const qreal scale = window.devicePixelRatioF();
    const QRect client(window.mapToGlobal(QPoint(0, 0)) * scale, window.size() * scale);
    return client.marginsAdded(QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3])));
}

struct Desktop {
    Desktop()
    {
        notifier.setParent(&program.mainWindow());
        dialogNotifier.setParent(&program.fileDialog());
    }

    MainWindow &window() { return program.mainWindow(); }
    FileDialog &dialog() { return program.fileDialog(); }

    PortDouble port;
    // As the program has them: one for the main window, one for the file
    // dialog.
    MessageBoxNotifier notifier;
    MessageBoxNotifier dialogNotifier;
    FakeClock clock;
    FakeTimer timer{clock};
    Program program{port, notifier, clock, timer, &dialogNotifier};
};

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();
    void boxesComeUpOverTheirWindow_data();
    void boxesComeUpOverTheirWindow();
    void windowsFitTheScreen();

private:
    std::unique_ptr<Translations> m_translations;
};

void TestDesktop::initTestCase_data()
{
    QTest::addColumn<Language>("language");
    QTest::newRow("Japanese") << Language::Japanese;
    QTest::newRow("English") << Language::English;
}

void TestDesktop::init()
{
    QFETCH_GLOBAL(Language, language);
    m_translations = std::make_unique<Translations>(language);
}

void TestDesktop::cleanup()
{
    m_translations.reset();
}

void TestDesktop::boxesComeUpOverTheirWindow_data()
{
    QTest::addColumn<bool>("fromDialog"); // the file dialog's box, or the main window's

    QTest::newRow("the file dialog's refusal of its delay") << true;
    QTest::newRow("the main window's ABOUT, the file dialog open") << false;
}

void TestDesktop::boxesComeUpOverTheirWindow()
{
    QFETCH(bool, fromDialog);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("up.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("abc");
    file.close();

    Desktop d;
    QVERIFY(d.program.start());
    QVERIFY(QTest::qWaitForWindowActive(&d.window()));
    d.dialog().setStartFolder(folder.path());
    d.dialog().openDialog();
    QVERIFY(QTest::qWaitForWindowActive(&d.dialog()));
    QTRY_VERIFY(above(d.dialog(), d.window()));
    QWidget &speaker = fromDialog ? static_cast<QWidget &>(d.dialog()) : d.window();

    if (fromDialog) {
        auto *files = control<QListWidget>(d.dialog(), fileForm::kFileList);
        const QList<QListWidgetItem *> found = files->findItems(QStringLiteral("up.txt"), Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        files->setCurrentItem(found.first());
        control<QLineEdit>(d.dialog(), fileForm::kDelayField)->setText(QStringLiteral("7000"));
        QTest::mouseClick(control<QPushButton>(d.dialog(), fileForm::kUploadTextButton), Qt::LeftButton);
    } else {
        d.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d.window()));
        QVERIFY(above(d.dialog(), d.window()));
        control<QAction>(d.window(), "about")->trigger();
    }

    // The box, once the manager has it active, is over the window it speaks
    // for; then the operator dismisses it.
    const QPointer<QMessageBox> box = shownDialog<QMessageBox>();
    QVERIFY(box);
    QCOMPARE(box->parentWidget(), &speaker);
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), quint64(box->winId()), 10000);
    QTRY_VERIFY(above(*box, speaker) && stacking().constLast() == quint64(box->winId()));
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(!box || !box->isVisible());

    // The focus goes back to the window the box spoke for, and the file
    // dialog stays over the main window it serves.
    QTRY_COMPARE(activeWindow(), quint64(speaker.winId()));
    QTRY_COMPARE(QApplication::activeWindow(), &speaker);
    QVERIFY(above(d.dialog(), d.window()));
    QVERIFY(d.port.calls.filter(QStringLiteral("output")).isEmpty());
}

void TestDesktop::windowsFitTheScreen()
{
    Desktop d;
    const QSize designedMain = d.window().size();
    const QSize designedDialog = d.dialog().size();
    QVERIFY(d.program.start());
    // The others open as the operator opens them, once the main window has
    // its frame: a window placed with the frames known, and one placed
    // before its own was put around it.
    QTRY_VERIFY(framedWindow(d.window()).isValid());
    d.window().lineMenu().byteViewItem()->trigger();
    d.dialog().openDialog();
    d.program.dumpWindow().showArranged(QStringLiteral("01,02,"));
    QVERIFY(d.program.byteViewWindow());
    ByteViewWindow &bytes = *d.program.byteViewWindow();
    QWidget *const windows[] = {&d.window(), &d.dialog(), &d.program.dumpWindow(), &bytes};
    for (QWidget *window : windows)
        QVERIFY(QTest::qWaitForWindowExposed(window));

    const QRect area = workArea();
    QVERIFY(area.isValid());
    for (QWidget *window : windows) {
        // Every frame within the area, once the manager has framed it and
        // the program has fitted it.
        QTRY_VERIFY2(area.contains(framedWindow(*window)),
                     qPrintable(QStringLiteral("%1: frame %2,%3 %4x%5 in %6x%7")
                                    .arg(window->objectName())
                                    .arg(framedWindow(*window).x())
                                    .arg(framedWindow(*window).y())
                                    .arg(framedWindow(*window).width())
                                    .arg(framedWindow(*window).height())
                                    .arg(area.width())
                                    .arg(area.height())));
    }
    // A designed window keeps its designed size where it fits with its
    // frame.
    const qreal scale = d.window().devicePixelRatioF();
    auto fits = [&](const QWidget &window, QSize designed) {
        const QMargins frame = window.windowHandle()->frameMargins();
        return designed.grownBy(frame).width() * scale <= area.width() &&
            designed.grownBy(frame).height() * scale <= area.height();
    };
    if (fits(d.window(), designedMain))
        QCOMPARE(d.window().size(), designedMain);
    if (fits(d.dialog(), designedDialog))
        QCOMPARE(d.dialog().size(), designedDialog);

    // The line's bytes: every column can be scrolled to, the last one as
    // wide as its sixteen characters.
    QTableView *table = bytes.table();
    QHeaderView *columns = table->horizontalHeader();
    const int last = columns->count() - 1;
    QVERIFY(columns->sectionSize(last) >= QFontMetrics(table->font()).horizontalAdvance(QString(16, u'0')));
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    QTRY_VERIFY(table->columnViewportPosition(last) >= 0 &&
                table->columnViewportPosition(last) + columns->sectionSize(last) <=
                    table->viewport()->width());
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
