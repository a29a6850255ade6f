// The windows on a desktop with a window manager, as the operator has them:
// run by scripts/desktop_session.sh on an X server of its own under openbox,
// which frames, stacks and focuses them. What the manager did is read from
// the X server itself (xprop): the stacking order, the active window, each
// frame's extents and the area for windows.

#include "app/language.h"
#include "app/look.h"
#include "app/program.h"
#include "app/record_command.h"
#include "arrange/dump_window.h"
#include "byte_view/byte_log.h"
#include "byte_view/byte_view_window.h"
#include "file_dialog/file_dialog.h"
#include "main_window/line_menu.h"
#include "main_window/main_window.h"
#include "main_window/message_box_notifier.h"
#include "platform/remembered_settings.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/fake_clock.h"
#include "tests/support/port_double.h"
#include "tests/support/shown_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cmath>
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

// Where a window's frame stands, for a failure.
QString frameText(const QWidget &window, const QRect &area)
{
    const QRect frame = framedWindow(window);
    return QStringLiteral("%1: frame %2,%3 %4x%5 in %6,%7 %8x%9")
        .arg(window.objectName().isEmpty() ? window.windowTitle() : window.objectName())
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height());
}

// Rows of the line's bytes as a device sends them: a command sent, then
// full rows of printable text with a code page 932 pair, more than the
// window shows at once.
void fillByteLog(ByteLog &log)
{
    log.append(ByteDirection::Sent, "DUMP\r");
    QByteArray dump;
    for (int i = 0; i < 60; ++i)
        dump += QByteArray("00,07,0E,15,1C,2") + QByteArray::fromHex("8341");
    log.append(ByteDirection::Received, dump);
}

// Each of the five columns of "受信データ" lies within the table's viewport
// with nothing scrolled, its title and the text of each of the first rows
// whole in it.
bool columnsInSight(const ByteViewWindow &window)
{
    const QTableView *table = window.table();
    const QHeaderView *columns = table->horizontalHeader();
    if (table->model()->rowCount() < 2 || table->horizontalScrollBar()->maximum() != 0)
        return false;
    const QFontMetricsF metrics(table->font());
    // The room an item view leaves between a cell's edges and its text.
    const int textMargin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    for (int column = 0; column < columns->count(); ++column) {
        const int left = table->columnViewportPosition(column);
        if (left < 0 || left + columns->sectionSize(column) > table->viewport()->width())
            return false;
        if (columns->sectionSizeHint(column) > columns->sectionSize(column))
            return false;
        for (int row = 0; row < 3; ++row) {
            const QModelIndex cell = table->model()->index(row, column);
            if (std::ceil(metrics.horizontalAdvance(cell.data().toString())) + 2 * textMargin >
                table->visualRect(cell).width())
                return false;
        }
    }
    return true;
}

QString columnsText(const ByteViewWindow &window)
{
    const QTableView *table = window.table();
    const QHeaderView *columns = table->horizontalHeader();
    QStringList widths;
    for (int column = 0; column < columns->count(); ++column)
        widths << QString::number(columns->sectionSize(column));
    return QStringLiteral("columns %1 in a viewport %2 wide, scrolled %3 of %4")
        .arg(widths.join(u' '))
        .arg(table->viewport()->width())
        .arg(table->horizontalScrollBar()->value())
        .arg(table->horizontalScrollBar()->maximum());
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
    void rememberedPlacesFitTheScreen();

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
    fillByteLog(d.program.byteLog());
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
    // The record's file chooser, the toolkit's own dialog.
    d.program.recordCommand().ask();
    const QPointer<QFileDialog> chooser = shownDialog<QFileDialog>();
    QVERIFY(chooser);
    QVERIFY(QTest::qWaitForWindowExposed(chooser));

    const QRect area = workArea();
    QVERIFY(area.isValid());
    for (QWidget *window : windows)
        QTRY_VERIFY2(area.contains(framedWindow(*window)), qPrintable(frameText(*window, area)));
    QTRY_VERIFY2(area.contains(framedWindow(*chooser)), qPrintable(frameText(*chooser, area)));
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

    QTRY_VERIFY2(columnsInSight(bytes), qPrintable(columnsText(bytes)));
    chooser->reject();
}

void TestDesktop::rememberedPlacesFitTheScreen()
{
    Desktop d;
    fillByteLog(d.program.byteLog());
    const QRect room = d.window().screen()->availableGeometry();
    // Places kept on another screen, or kept of the inside of a window
    // whose frame reaches further: the main window's inside down to the
    // bottom, so that its frame hangs below; "受信データ" as large as the
    // screen, at its corner.
    RememberedSettings remembered;
    remembered.mainWindow =
        WindowPlace{QPoint(room.left() + 40, room.bottom() + 1 - d.window().height()), d.window().size()};
    remembered.byteView = WindowPlace{room.topLeft(), room.size()};
    remembered.dumpWindow = WindowPlace{room.topLeft() + QPoint(room.width() / 2, 0), room.size()};
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SettingsStore store(folder.filePath(QStringLiteral("korvela.conf")));
    d.program.keepSettings(store, remembered);
    QVERIFY(d.program.start());
    QTRY_VERIFY(framedWindow(d.window()).isValid());
    d.window().lineMenu().byteViewItem()->trigger();
    d.program.dumpWindow().showArranged(QStringLiteral("01,02,"));
    QVERIFY(d.program.byteViewWindow());
    ByteViewWindow &bytes = *d.program.byteViewWindow();
    QWidget *const windows[] = {&d.window(), &d.program.dumpWindow(), &bytes};

    const QRect area = workArea();
    QVERIFY(area.isValid());
    for (QWidget *window : windows) {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY2(area.contains(framedWindow(*window)), qPrintable(frameText(*window, area)));
    }
    QTRY_VERIFY2(columnsInSight(bytes), qPrintable(columnsText(bytes)));
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
