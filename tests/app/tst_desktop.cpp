// The windows on a desktop with a window manager, as the operator has them:
// run by scripts/desktop_session.sh on an X server of its own under openbox,
// which frames, stacks and focuses them. What the manager did is read from
// the X server itself (xprop): the stacking order, the active window, each
// frame's extents and the area for windows. A window is closed from its
// frame by asking the manager itself, through an X connection of the test's
// own.

#include "app/language.h"
#include "app/look.h"
#include "app/program.h"
#include "app/record_command.h"
#include "arrange/dump_window.h"
#include "byte_view/byte_log.h"
#include "byte_view/byte_view_window.h"
#include "failure_text/failure_text.h"
#include "file_dialog/file_dialog.h"
#include "main_window/line_menu.h"
#include "main_window/main_window.h"
#include "main_window/message_box_notifier.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/qt_serial_port.h"
#include "platform/remembered_settings.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/fake_clock.h"
#include "tests/support/files.h"
#include "tests/support/lock_files.h"
#include "tests/support/port_double.h"
#include "tests/support/pty_pair.h"
#include "tests/support/shown_dialog.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

using namespace std::chrono_literals;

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

// A connection to the X server beside the program's, as another client of
// the desktop (a task bar, a pager) has one: it asks the window manager to
// close a window and reads whether a window is mapped.
class XConnection
{
public:
    XConnection() : m_connection(xcb_connect(nullptr, &m_screen)) { }
    ~XConnection() { xcb_disconnect(m_connection); }
    XConnection(const XConnection &) = delete;
    XConnection &operator=(const XConnection &) = delete;

    bool isValid() const { return xcb_connection_has_error(m_connection) == 0; }

    // The request of the desktop's conventions for closing a window,
    // _NET_CLOSE_WINDOW, sent to the root window for the manager: the
    // manager closes the window as a click on its frame's close button
    // does, by sending it WM_DELETE_WINDOW. False when the server refused
    // the request.
    bool askToClose(const QWidget &window)
    {
        const char name[] = "_NET_CLOSE_WINDOW";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
        if (!atom)
            return false;
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = xcb_window_t(window.winId());
        request.type = atom->atom;
        std::free(atom);
        request.data.data32[0] = XCB_CURRENT_TIME;
        request.data.data32[1] = 2; // from a pager, on the operator's behalf
        xcb_generic_error_t *error = xcb_request_check(
            m_connection,
            xcb_send_event_checked(m_connection, 0, root(),
                                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                                   reinterpret_cast<const char *>(&request)));
        std::free(error);
        return error == nullptr;
    }

    // The window's own X window as the server has it: viewable on the
    // screen, or unmapped once it is withdrawn; nullopt when the server
    // knows no such window.
    std::optional<quint8> mapState(const QWidget &window)
    {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, xcb_window_t(window.winId())), nullptr);
        if (!attributes)
            return std::nullopt;
        const quint8 state = attributes->map_state;
        std::free(attributes);
        return state;
    }

private:
    xcb_window_t root() const
    {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < m_screen && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        return screens.data->root;
    }

    int m_screen = 0;
    xcb_connection_t *m_connection = nullptr;
};

// The windows the manager manages, in the order it took them.
QList<quint64> managedWindows()
{
    return numbers(xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}));
}

// The program on a line as the operator runs it: the real port on a
// pseudo-terminal whose far end the test holds as the device, XON/XOFF
// chosen before the start, the steady clock and timer, a box for each
// message over the window it speaks for.
struct DesktopOnALine {
    DesktopOnALine()
    {
        notifier.setParent(&program.mainWindow());
        dialogNotifier.setParent(&program.fileDialog());
        LineState line = program.mainWindow().chosenLine();
        line.handshaking = FlowControl::XonXoff;
        program.mainWindow().chooseLine(line);
    }

    MainWindow &window() { return program.mainWindow(); }
    FileDialog &dialog() { return program.fileDialog(); }

    PtyPair pty;
    QtSerialPort port{pty.devicePath()};
    MessageBoxNotifier notifier;
    MessageBoxNotifier dialogNotifier;
    SteadyClock clock;
    SteadyTimer timer;
    Program program{port, notifier, clock, timer, &dialogNotifier};
};

// The number in an upload's message, in either language.
qint64 countIn(const QString &text)
{
    return QRegularExpression(QStringLiteral("(\\d+)")).match(text).captured(1).toLongLong();
}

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
    void uploadStoppedUnderXoffClosesFromTheFrame_data();
    void uploadStoppedUnderXoffClosesFromTheFrame();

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

void TestDesktop::uploadStoppedUnderXoffClosesFromTheFrame_data()
{
    QTest::addColumn<QByteArray>("command"); // the upload's button
    // Escape stops the upload and the dialog is closed from its frame
    // after; otherwise the close from the frame is the stop.
    QTest::addColumn<bool>("escape");

    QTest::newRow("text file: Escape, then the frame") << QByteArray(fileForm::kUploadTextButton) << true;
    QTest::newRow("text file: the frame") << QByteArray(fileForm::kUploadTextButton) << false;
    QTest::newRow("data file: Escape, then the frame") << QByteArray(fileForm::kUploadItemsButton) << true;
    QTest::newRow("binary file: Escape, then the frame") << QByteArray(fileForm::kUploadBinaryButton) << true;
    QTest::newRow("binary file: the frame") << QByteArray(fileForm::kUploadBinaryButton) << false;
}

void TestDesktop::uploadStoppedUnderXoffClosesFromTheFrame()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, escape);
    const bool items = command == fileForm::kUploadItemsButton;
    const bool paced = command != fileForm::kUploadBinaryButton;

    // A megabyte: far more than goes out before the XOFF.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QByteArray file = items ? QByteArray("item,").repeated(200000) : QByteArray(1 << 20, Qt::Uninitialized);
    if (!items) {
        for (qsizetype i = 0; i < file.size(); ++i)
            file[i] = char(i * 7 + i / 251);
    }
    put(folder.filePath(QStringLiteral("up.dat")), file);

    XConnection x;
    QVERIFY(x.isValid());
    DesktopOnALine d;
    QVERIFY(d.pty.isValid());
    QVERIFY(d.program.start());
    QVERIFY(d.port.portOpen());
    QCOMPARE(d.port.line().handshaking, FlowControl::XonXoff);
    QVERIFY(QTest::qWaitForWindowActive(&d.window()));
    d.dialog().setStartFolder(folder.path());
    control<QAction>(d.window(), "pc21out")->trigger(); // ファイル送信：保存：読込
    // Active in its frame: a window transient for the active main window
    // counts as active to Qt before the manager has even mapped it.
    QTRY_COMPARE(QApplication::activeWindow(), &d.dialog());
    QTRY_COMPARE(x.mapState(d.dialog()), std::optional<quint8>(XCB_MAP_STATE_VIEWABLE));
    auto *files = control<QListWidget>(d.dialog(), fileForm::kFileList);
    const QList<QListWidgetItem *> found = files->findItems(QStringLiteral("up.dat"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    files->setCurrentItem(found.first());
    control<QLineEdit>(d.dialog(), fileForm::kDelayField)->setText(QStringLiteral("0"));
    QTest::mouseClick(control<QPushButton>(d.dialog(), command.constData()), Qt::LeftButton);
    QVERIFY(d.dialog().upload().isRunning());

    // The device takes what comes; once some of the file is there it sends
    // XOFF and never XON, and a word after it: once the main window shows
    // the word, the program's end of the line has taken the XOFF, and the
    // rest of the file waits.
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += d.pty.readAvailable()).size() >= 2000, 20000);
    QVERIFY(d.pty.write("\x13held"));
    QTRY_VERIFY_WITH_TIMEOUT(d.window().textAreaText().endsWith(QStringLiteral("held")), 10000);
    QTRY_VERIFY(d.port.outputWaiting() > 0);
    QVERIFY(d.dialog().upload().isRunning());

    // The operator stops it: Escape where the focus is, or the frame's
    // close, which the manager hands to the dialog.
    if (escape)
        QTest::keyClick(control<QLineEdit>(d.dialog(), fileForm::kDelayField), Qt::Key_Escape);
    else
        QVERIFY(x.askToClose(d.dialog()));
    const QPointer<QMessageBox> box = shownDialog<QMessageBox>();
    QVERIFY(box);
    QVERIFY(!d.dialog().upload().isRunning());
    QCOMPARE(box->parentWidget(), &d.dialog());
    // The operator has it in front of him, to answer.
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), quint64(box->winId()), 10000);

    // The box tells what went: what the device has, and nothing follows.
    // An item cut short by the stop is not counted.
    const QByteArray item("item\r");
    const qint64 told = countIn(box->text());
    const qsizetype bytesTold = items ? told * item.size() : told;
    if (received.size() < bytesTold)
        received += d.pty.read(bytesTold - received.size(), 5s);
    received += d.pty.read(item.size(), 200ms);
    const qint64 went = items ? received.count('\r') : received.size();
    QCOMPARE(box->text(), uploadStoppedText(went, items));
    QVERIFY(went > 0);
    if (items)
        QVERIFY(received.startsWith(item.repeated(went)) && received.size() < (went + 1) * item.size());
    else
        QVERIFY(received == file.left(went));
    if (paced)
        QCOMPARE(control<QLineEdit>(d.dialog(), fileForm::kCountField)->text(), signedNumberText(told));
    QCOMPARE(d.port.outputWaiting(), 0);

    // Stopped with Escape, the dialog stays until the operator has
    // dismissed the box and closes the dialog from its frame.
    QCOMPARE(d.dialog().isVisible(), escape);
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(!box);
    if (escape)
        QVERIFY(x.askToClose(d.dialog()));

    // The dialog goes, from the X server too, and the manager lets it go.
    QTRY_VERIFY(!d.dialog().isVisible());
    QTRY_COMPARE(x.mapState(d.dialog()), std::optional<quint8>(XCB_MAP_STATE_UNMAPPED));
    QTRY_VERIFY(!managedWindows().contains(quint64(d.dialog().winId())));
    QVERIFY(managedWindows().contains(quint64(d.window().winId())));
    QCOMPARE(x.mapState(d.window()), std::optional<quint8>(XCB_MAP_STATE_VIEWABLE));

    // The main window answers: no box holds it, the file command is back,
    // and "ＣＲ送信" waits behind the XOFF that still holds the line.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(control<QAction>(d.window(), "pc21out")->isEnabled());
    QTest::mouseClick(control<QPushButton>(d.window(), mainForm::kSendCrButton), Qt::LeftButton);
    auto *waiting = control<QLabel>(d.window(), "lineWaiting");
    QTRY_VERIFY(!waiting->isHidden());
    QCOMPARE(d.port.outputWaiting(), 1);

    // "終了" there ends the program as its event loop runs, the line still
    // held: the loop returns with 0, the port closed and its lock file gone.
    auto *exit = control<QPushButton>(d.window(), mainForm::kExitButton);
    QTimer::singleShot(0, exit, [exit] { QTest::mouseClick(exit, Qt::LeftButton); });
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    connect(&stillRunning, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    stillRunning.start(10s);
    QVERIFY2(QApplication::exec() == 0, "the program still ran 10 s after 終了");
    QVERIFY(d.window().isEnding());
    QVERIFY(!d.port.portOpen());
    QVERIFY(!anyExists(lockFilePaths(d.pty.devicePath())));
    QVERIFY(!d.window().isVisible());
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
