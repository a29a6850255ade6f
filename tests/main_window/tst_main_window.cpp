/*
 * Drives the main window through clicks, keys and received bytes, then checks what reached the
 * port, the text area, the capture buffer and the operator's messages. A test builds its own
 * window: on a port double that records calls and outputs, on a pseudo-terminal whose far end the
 * test holds, or, for a failing open, on a device path. On the double, reading
 * `form.textAreaText()` takes in what is waiting, so the text can be compared straight after
 * `port.receive()`. Results that come through the event loop, such as line traffic, layout and the
 * status bar's counts, are waited for with the QTRY macros. The test of the exit button has to
 * stay last, since it ends the event loops the other tests need.
 */
#include "main_window/line_menu.h"
#include "main_window/line_status_bar.h"
#include "main_window/main_window.h"
#include "main_window/receive_view.h"
#include "platform/codepage932.h"
#include "platform/qt_serial_port.h"
#include "platform/twips.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/event_turn.h"
#include "tests/support/operator_scroll.h"
#include "tests/support/port_double.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_notifier.h"
#include "tests/support/sample_bytes.h"
#include "version.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <random>

#include <termios.h>

using namespace std::chrono_literals;

namespace {

// Sends a mouse press and release to the middle of the button, so the click passes through the
// widget's own event handling. `control()` looks the button up by its object name.
void click(QWidget &form, const char *name)
{
    QTest::mouseClick(control<QAbstractButton>(form, name), Qt::LeftButton);
}

// `click()` selects an option whatever its width. A radio button answers the mouse only over its
// indicator and caption, so a mouse event in the middle of one much wider than its caption could
// land beside both and select nothing.
void select(QWidget &form, const char *option)
{
    control<QRadioButton>(form, option)->click();
}

// Leaves a frame without any selected option.
void clearGroup(QWidget &form, const char *frame)
{
    for (QRadioButton *option : control<QGroupBox>(form, frame)->findChildren<QRadioButton *>()) {
        QButtonGroup *group = option->group();
        // An exclusive group refuses to uncheck its selected button, so exclusivity is lifted
        // around the change and put back at once. The options must belong to a QButtonGroup: for
        // one grouped by its parent alone, `group()` would be null here.
        group->setExclusive(false);
        option->setChecked(false);
        group->setExclusive(true);
    }
}

// What a test starts from: the window as built, with its port open, on the
// screen (where the text area lays out its paragraphs and scrolls), or both.
enum class Start { Built, Opened, Shown, ShownAndOpened };

// The main window on the port double, its messages recorded. A test names
// the parts: auto &&[port, notifier, form] = OnDouble(Start::Opened);
struct OnDouble {
    // The body runs once the members below are built. For ShownAndOpened the window is shown
    // before the port opens; Built does neither, which leaves the port closed.
    explicit OnDouble(Start start = Start::Built)
    {
        if (start == Start::Shown || start == Start::ShownAndOpened)
            form.show();
        if (start == Start::Opened || start == Start::ShownAndOpened)
            form.openPort();
    }

    // The order of these members counts twice. The window is built from the port and the notifier,
    // so it comes after them and is destroyed before them; and a structured binding hands the
    // parts out in this order, so a swap here would silently rename them in the tests.
    PortDouble port;
    RecordingNotifier notifier;
    MainWindow form{port, notifier};
};

// The main window on a real port, opened, whose line's far end the test
// holds: auto &&[pty, port, notifier, form] = OnPty();
struct OnPty {
    // The result of opening is not looked at here. Tests that rest on a working line check
    // `pty.isValid()` and `port.portOpen()` themselves before going on.
    OnPty() : port(pty.devicePath()) { form.openPort(); }

    // First, because the port takes its path from it. Members are destroyed in reverse, so the
    // pseudo-terminal is still there while the window and the port are taken down.
    PtyPair pty;
    QtSerialPort port;
    RecordingNotifier notifier;
    MainWindow form{port, notifier};
};

// Where each named control of the designed form stands in its parent, by
// name.
QMap<QString, QRect> placesOf(const QWidget &form)
{
    // Keyed by object name, so two controls of one name would leave a single entry. A geometry is
    // relative to the parent: an option inside a frame keeps its rectangle when the frame moves,
    // and the move shows in the frame's own entry.
    QMap<QString, QRect> places;
    for (const QWidget *w : namedControls(*control<QWidget>(form, "Form1Client")))
        places.insert(w->objectName(), w->geometry());
    return places;
}

} // namespace

// The main window: its controls, the line options applied to the port, what
// it sends and how it takes in what it receives.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs private slots in the order they are declared, and calls a slot ending in _data
    // just before the test of that name to fill its table, not as a test. A new test belongs above
    // `exitClosesThePort()`.
    void controlsInPlace_data();
    void controlsInPlace();
    void startsWithTheLinesSettingsSelected();
    void tabOrderFollowsTheDesign();
    void resizeMovesNothingButTheTextArea_data();
    void resizeMovesNothingButTheTextArea();
    void lowerWindowTakesHeightFromTheTextArea();
    void tabLeavesTheTextArea();
    void assistiveToolsHearTheNames();
    void aboutBox();
    void settingsApplied_data();
    void settingsApplied();
    void sendAppliesTheOptionsAndSendsTheArea();
    void unmappableCharactersAreNotSent();
    void closedPortIsReportedByEveryButton();
    void openFailureNamesDeviceAndReason_data();
    void openFailureNamesDeviceAndReason();
    void openFailureAdviceFollowsTheCause_data();
    void openFailureAdviceFollowsTheCause();
    void typicalExchangeOverALine();
    void receivedTextIsAppended_data();
    void receivedTextIsAppended();
    void viewFollowsTheEndThroughResizesAndFonts();
    void scrollingUpStopsFollowingUntilBackAtTheEnd_data();
    void scrollingUpStopsFollowingUntilBackAtTheEnd();
    void longTextReadsBackUnchanged_data();
    void longTextReadsBackUnchanged();
    void randomBytesReadBackExactly();
    void operatorEditsAtAContinuation();
    void binaryCapture();
    void receivedTextStopsAtTheBound();
    void captureStopsAtTheBuffersEnd();
    void settingAndBinaryDataClear();
    void lineThatKeepsItsFormatIsToldOnce();
    void failedLineWriteIsReported();
    void binaryBoxFollowsItsState_data();
    void binaryBoxFollowsItsState();
    void heldLeadByteDoesNotOutlive_data();
    void heldLeadByteDoesNotOutlive();
    void lostPortIsReportedOnce();
    void sendHeldByXoffReturnsAndIsDropped();
    void sendsWhileHeldQueueAndALossTellsWhatWent();
    void exitClosesThePort(); // last: it ends the application's event loops
};

// One row for a control: its object name, its exact caption and its place in twips, 1440 to the
// inch. At 96 dots per inch a pixel is 15 twips, so Command1 at 5040, 360 with size 1455 by 375
// stands at 336, 24 and measures 97 by 25 pixels.
void TestMainWindow::controlsInPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");

    // Captions are UTF-16 literals because they hold Japanese and full-width letters; the names
    // are plain ASCII and are read as Latin-1. The QRect is only a carrier for four twip values
    // and is never used as pixels.
    const struct {
        const char *name;
        const char16_t *caption;
        QRect twips;
    } rows[] = {
        {"Command1", u"送信", {5040, 360, 1455, 375}},
        {"Command6", u"ＣＲ送信", {5040, 840, 1455, 375}},
        {"Command3", u"setting", {5040, 1320, 1455, 375}},
        {"Command4", u"データ整列", {5040, 1800, 1095, 375}},
        {"Command5", u"text Clear", {5040, 2280, 1095, 375}},
        {"Command7", u"Binary Data Clear", {5040, 2760, 1095, 375}},
        {"Command2", u"終了", {5040, 3240, 1095, 375}},
        {"Frame1", u"Baud Rate", {240, 360, 4215, 1215}},
        {"Option1", u"300", {120, 240, 855, 180}},
        {"Option5", u"4800", {1320, 480, 1215, 375}},
        {"Frame2", u"Data Bits", {240, 1680, 2175, 615}},
        {"Option8", u"8bits", {1080, 240, 855, 255}},
        {"Frame3", u"Stpo Bits", {2640, 1680, 1815, 615}},
        {"Option10", u"2", {960, 240, 735, 255}},
        {"Frame4", u"Parity", {240, 2520, 1815, 1215}},
        {"Option12", u"偶数", {120, 600, 1575, 180}},
        {"Option13", u"奇数", {120, 840, 1095, 300}},
        {"Frame5", u"FlowＣｏｎｔｒｏｌ", {2400, 2640, 2055, 1335}},
        {"Option14", u"Ｎｏｎｅ", {120, 195, 1815, 180}},
        {"Option17", u"Xon/RTS", {120, 960, 1455, 255}},
        {"Check1", u"Check1", {240, 3840, 255, 255}},
        {"Label1", u"Binary Mode", {600, 3840, 1455, 255}},
        {"Label2", u"送受信テキストエリア", {240, 4200, 1935, 255}},
        {"Text1", u"", {240, 4440, 6255, 1935}},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << QString::fromUtf16(row.caption)
                                << row.twips;
}

void TestMainWindow::controlsInPlace()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);

    auto &&[port, notifier, form] = OnDouble();
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Korvela"));

    QWidget *w = form.findChild<QWidget *>(name);
    QVERIFY(w);
    // Stays empty for a widget of none of the four kinds below, which then fails against any row
    // with a caption. For Text1 the expected caption is empty, so that row also checks that the
    // area starts without text.
    QString text;
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        text = b->text();
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        text = g->title();
    else if (auto *l = qobject_cast<QLabel *>(w))
        text = l->text();
    else if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        text = e->toPlainText();
    QCOMPARE(text, caption);
    // Twips are turned into pixels with the dots per inch of the screen the window is on, so the
    // same rows hold on screens of other densities.
    const qreal dpi = form.screen()->logicalDotsPerInch();
    QCOMPARE(w->geometry(), twipsRect({twips.x(), twips.y(), twips.width(), twips.height()}, dpi));

    const QList<QAction *> menu = form.menuBar()->actions();
    // The two designed commands, then the line's menu.
    QCOMPARE(menu.size(), 3);
    // The position in the menu bar is part of the check, as the entries are taken by index; the
    // size is compared first so that the indexes below exist.
    QCOMPARE(menu[0]->objectName(), QStringLiteral("pc21out"));
    QCOMPARE(menu[0]->text(), QStringLiteral("ファイル送信：保存：読込"));
    QVERIFY(!menu[0]->menu());
    QCOMPARE(menu[1]->objectName(), QStringLiteral("about"));
    QCOMPARE(menu[1]->text(), QStringLiteral("ABOUT"));
    QVERIFY(!menu[1]->menu());
    QCOMPARE(menu[2]->text(), QStringLiteral("回線"));
    QVERIFY(menu[2]->menu());
}

void TestMainWindow::startsWithTheLinesSettingsSelected()
{
    auto &&[port, notifier, form] = OnDouble();
    // Collected over the whole form and not frame by frame, so a second selection in a frame, or a
    // frame without one, changes the list and fails.
    QStringList selected;
    for (QRadioButton *option : form.findChildren<QRadioButton *>()) {
        if (option->isChecked())
            selected << option->objectName();
    }
    // The sort is by text, not by number: "Option11" and "Option14" come before "Option6". The
    // expected list is written in that order.
    selected.sort();
    QCOMPARE(selected, (QStringList{"Option11", "Option14", "Option6", "Option8", "Option9"}));
    QVERIFY(!control<QCheckBox>(form, mainForm::kBinaryModeBox)->isChecked());
    QVERIFY(control<QPlainTextEdit>(form, mainForm::kTextArea)->toPlainText().isEmpty());
}

void TestMainWindow::tabOrderFollowsTheDesign()
{
    auto &&[port, notifier, form] = OnDouble();
    const QStringList expected = {"Option1",  "Option2",  "Option3",  "Option4",  "Option5",  "Option6",
                                  "Option7",  "Option8",  "Option9",  "Option10", "Option11", "Option12",
                                  "Option13", "Option14", "Option15", "Option16", "Option17", "Text1",
                                  "Command1", "Command2", "Command3", "Command4", "Command5", "Check1",
                                  "Command6", "Command7"};
    QStringList chain;
    QWidget *w = control<QWidget>(form, mainForm::kBaud300);
    // The focus chain is a ring that also passes through widgets the design does not name, so only
    // expected names are kept, each at its first meeting. The limit of 200 steps ends the walk
    // when a name is missing; the comparison then fails instead of the loop running on.
    for (int i = 0; i < 200 && chain.size() < expected.size(); ++i, w = w->nextInFocusChain()) {
        if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
    }
    QCOMPARE(chain, expected);
}

// The growth is added to the window's starting size. With a growth of zero the row checks that
// showing the window moves nothing by itself.
void TestMainWindow::resizeMovesNothingButTheTextArea_data()
{
    QTest::addColumn<QSize>("growth");
    QTest::newRow("designed size") << QSize(0, 0);
    QTest::newRow("grown") << QSize(300, 200);
    QTest::newRow("wider") << QSize(300, 0);
    QTest::newRow("lower") << QSize(0, 200);
}

void TestMainWindow::resizeMovesNothingButTheTextArea()
{
    QFETCH(QSize, growth);
    auto &&[port, notifier, form] = OnDouble();
    // As built, every control stands where the design puts it.
    const QMap<QString, QRect> designed = placesOf(form);
    // Guards the comparisons below: if the lookup found hardly any controls, two nearly empty maps
    // would agree and prove nothing.
    QVERIFY(designed.size() > 30);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(form.size() + growth);

    QMap<QString, QRect> expected = designed;
    // Only the right and bottom edges move. At 96 dots per inch the area is 417 by 129 pixels, so
    // "grown" expects 717 by 329 with the top left corner where it was.
    expected[QStringLiteral("Text1")].adjust(0, 0, growth.width(), growth.height());
    // The new layout arrives through events after the resize, so the places are read again until
    // they match or time runs out.
    QTRY_COMPARE(placesOf(form), expected);
    // The central widget is the scroll area that carries the designed form. At the designed size
    // or above it has nothing to scroll, and a bar would take space from the controls.
    auto *scroller = qobject_cast<QScrollArea *>(form.centralWidget());
    QVERIFY(scroller);
    QVERIFY(!scroller->verticalScrollBar()->isVisible());
    QVERIFY(!scroller->horizontalScrollBar()->isVisible());
}

void TestMainWindow::lowerWindowTakesHeightFromTheTextArea()
{
    auto &&[port, notifier, form] = OnDouble(Start::Shown);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QMap<QString, QRect> designed = placesOf(form);
    const QSize start = form.size();
    auto *area = control<QPlainTextEdit>(form, mainForm::kTextArea);

    // At its least the window is as wide as designed and the text area
    // still shows three lines; nothing else moves.
    form.resize(1, 1);
    // `resize(1, 1)` is held at the window's minimum size, which is how the test finds the
    // smallest size the window allows.
    QTRY_COMPARE(form.size(), form.minimumSize());
    QCOMPARE(form.width(), start.width());
    QVERIFY(form.height() < start.height());
    QMap<QString, QRect> expected = designed;
    // The difference is negative here, so the area's bottom edge moves up by as much as the window
    // lost, while its top and sides stay.
    expected[QStringLiteral("Text1")].adjust(0, 0, 0, form.height() - start.height());
    QTRY_COMPARE(placesOf(form), expected);
    QVERIFY2(area->height() >= 3 * area->fontMetrics().lineSpacing(),
             qPrintable(QString::number(area->height())));

    // Smaller still (a screen too small for it), the form scrolls instead.
    auto *scroller = qobject_cast<QScrollArea *>(form.centralWidget());
    // Lifts the floor met above. With the minimum still in force the next resize would be held at
    // it and no scroll bar would be needed.
    form.setMinimumSize(0, 0);
    // Less in both directions, because a width that still fitted would need no horizontal bar.
    form.resize(start.width() - 100, form.height() - 100);
    QTRY_VERIFY(scroller->verticalScrollBar()->isVisible());
    QVERIFY(scroller->horizontalScrollBar()->isVisible());
    // Scrolling moves the form as a whole. The controls' places are relative to their parents, so
    // they are the same as at the smallest size.
    QCOMPARE(placesOf(form), expected);
    // Scrolled to its end, the text area is in view from top to bottom. The
    // end is where the form's last layout pass puts it: the bar goes there
    // again at each look.
    QScrollBar *bar = scroller->verticalScrollBar();
    // Measured in the viewport's coordinates, where 0 is the upper edge of what is in sight. The
    // call moves the bar as well as looking, so it changes the window when it is used.
    const auto areaInView = [&] {
        bar->setValue(bar->maximum());
        const int top = area->mapTo(scroller->viewport(), QPoint()).y();
        return top >= 0 && top + area->height() <= scroller->viewport()->height();
    };
    QTRY_VERIFY(areaInView());
}

void TestMainWindow::tabLeavesTheTextArea()
{
    auto &&[port, notifier, form] = OnDouble(Start::Shown);
    // Active and not merely exposed: a widget has the keyboard focus only while its window is the
    // active one, and the focus checks below would otherwise fail.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *area = control<QPlainTextEdit>(form, mainForm::kTextArea);
    form.setTextAreaText(QStringLiteral("ab"));

    // The neighbours of Text1 in the designed tab order: the send button after it, the last flow
    // option before it.
    const struct {
        Qt::KeyboardModifiers modifiers;
        const char *to;
    } presses[] = {{Qt::NoModifier, mainForm::kSendButton}, {Qt::ShiftModifier, mainForm::kFlowXonRts}};
    for (const auto &press : presses) {
        // The previous press left the focus on another control, so the area takes it again before
        // the next one.
        area->setFocus();
        QTRY_VERIFY(area->hasFocus());
        // The key goes to whatever widget holds the focus, as one from a keyboard would. That the
        // text is still "ab" afterwards shows that Tab moved the focus and was not typed into the
        // area.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, press.modifiers);
        QCOMPARE(QApplication::focusWidget(), control<QWidget>(form, press.to));
        QCOMPARE(form.textAreaText(), QStringLiteral("ab"));
    }
}

void TestMainWindow::assistiveToolsHearTheNames()
{
    auto &&[port, notifier, form] = OnDouble();
    const struct {
        const char *control;
        const char16_t *name;
        QAccessible::Role role;
    } rows[] = {
        {"Check1", u"Binary Mode", QAccessible::CheckBox},
        {"Text1", u"送受信テキストエリア", QAccessible::EditableText},
    };
    // The box's visible caption is "Check1", yet its accessible name is expected to be that of the
    // label beside it. The role is compared too, since a tool that reads the right name still
    // needs to know what kind of control it is.
    for (const auto &row : rows) {
        QAccessibleInterface *accessible =
            QAccessible::queryAccessibleInterface(control<QWidget>(form, row.control));
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QString::fromUtf16(row.name));
        QCOMPARE(accessible->role(), row.role);
    }
    // The area's own text interface, which reads the text as the program
    // does, is the one that carries the name.
    form.setTextAreaText(QStringLiteral("one\r\ntwo"));
    QAccessibleInterface *area =
        QAccessible::queryAccessibleInterface(control<QWidget>(form, mainForm::kTextArea));
    QVERIFY(area->textInterface());
    // A line break is one character in this interface: the text set with CR LF is 8 characters
    // long and reads back as 7, so the count must come from the interface itself.
    QCOMPARE(area->textInterface()->text(0, area->textInterface()->characterCount()),
             QStringLiteral("one\ntwo"));
    // The box's caption stays hidden by design.
    QCOMPARE(control<QCheckBox>(form, mainForm::kBinaryModeBox)->text(), QStringLiteral("Check1"));
}

void TestMainWindow::aboutBox()
{
    auto &&[port, notifier, form] = OnDouble();
    form.findChild<QAction *>(QStringLiteral("about"))->trigger();
    QCOMPARE(notifier.titles, QStringList{"Korvela"});
    // `value(0)` gives an empty string when no message was recorded. That splits into one line, so
    // the size check below fails cleanly instead of an index running past the end.
    const QStringList lines = notifier.texts.value(0).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("Korvela Ver%1").arg(QLatin1String(kKorvelaVersion)));
    QVERIFY(!lines[1].isEmpty());
    // Only the start and the end of this line are fixed; what stands between them is left open, so
    // the test does not depend on the Qt it is built with.
    QVERIFY(lines[2].startsWith(QStringLiteral("制作 Qt ")));
    QVERIFY(lines[2].endsWith(QStringLiteral("    2002/10")));
}

// The expected string is what the double records for one write: baud rate, parity, data bits, stop
// bits, then h with the flow control. As the rows show, h0 is none, h1 XON/XOFF, h2 RTS/CTS and h3
// both.
void TestMainWindow::settingsApplied_data()
{
    QTest::addColumn<QStringList>("selections");  // options clicked before "setting"
    QTest::addColumn<QStringList>("clearFrames"); // frames left without a selection
    QTest::addColumn<QString>("line");            // what the port was set to

    QTest::newRow("starting options") << QStringList{} << QStringList{} << "line 9600,N,8,1 h0";
    QTest::newRow("2400 8N1 none") << QStringList{mainForm::kBaud2400, mainForm::kDataBits8,
                                                  mainForm::kStopBits1, mainForm::kParityNone,
                                                  mainForm::kFlowNone}
                                   << QStringList{} << "line 2400,N,8,1 h0";
    QTest::newRow("300 7E2 xon") << QStringList{mainForm::kBaud300, mainForm::kDataBits7,
                                                mainForm::kStopBits2, mainForm::kParityEven,
                                                mainForm::kFlowXonXoff}
                                 << QStringList{} << "line 300,E,7,2 h1";
    QTest::newRow("odd rts") << QStringList{mainForm::kParityOdd, mainForm::kFlowRtsCts} << QStringList{}
                             << "line 9600,O,8,1 h2";
    QTest::newRow("rts and xon") << QStringList{mainForm::kFlowXonRts} << QStringList{}
                                 << "line 9600,N,8,1 h3";
    // With three frames left without a selection, parity, data bits and stop bits stay as the line
    // has them, here N, 8 and 1 from the start; only the chosen 300 is new.
    QTest::newRow("baud alone keeps the rest")
        << QStringList{"Option1"} << QStringList{"Frame2", "Frame3", "Frame4"} << "line 300,N,8,1 h0";
    QTest::newRow("no flow selection keeps the flow")
        << QStringList{"Option3"} << QStringList{"Frame5"} << "line 1200,N,8,1 h0";
}

void TestMainWindow::settingsApplied()
{
    QFETCH(QStringList, selections);
    QFETCH(QStringList, clearFrames);
    QFETCH(QString, line);

    auto &&[port, notifier, form] = OnDouble(Start::Opened);
    // Something must be in the capture buffer first, or a count of 0 after the click would say
    // nothing about "setting" resetting it.
    form.capture().store(QByteArrayView("xyz"));
    control<QCheckBox>(form, "Check1")->setChecked(true);
    for (const QString &option : selections)
        select(form, qPrintable(option));
    // Cleared after the selections: a frame named here ends without a choice even if an option of
    // it was clicked above.
    for (const QString &frame : clearFrames)
        clearGroup(form, qPrintable(frame));
    // Drops what opening the port recorded, so the last call below can only come from the button.
    port.calls.clear();

    click(form, mainForm::kSettingButton);
    QCOMPARE(port.calls.last(), line);
    // The count goes back to 0 but the bytes are left in place: the buffer still begins with the
    // "x" of "xyz".
    QCOMPARE(form.capture().captureCount, 0);
    QCOMPARE(form.capture().captureBuffer[0], std::uint8_t('x'));
    QVERIFY(notifier.texts.isEmpty());
    // "setting" leaves the input mode alone.
    port.receive("q");
    // Captured and not shown as text, so the tick in the box still holds. "q" was stored over the
    // old "x", and `captured()` gives just the one byte counted since the reset.
    QCOMPARE(form.capture().captured(), QByteArray("q"));
}

void TestMainWindow::sendAppliesTheOptionsAndSendsTheArea()
{
    auto &&[port, notifier, form] = OnDouble(Start::Opened);

    // An empty area still applies the options; nothing goes to the line.
    control<QCheckBox>(form, mainForm::kBinaryModeBox)->setChecked(true);
    select(form, mainForm::kBaud4800);
    port.calls.clear();
    click(form, mainForm::kSendButton);
    QCOMPARE(port.settings(), QStringLiteral("4800,N,8,1"));
    // Compared with an empty list: even a send of zero bytes would be an entry here.
    QCOMPARE(port.outputs, QList<QByteArray>{});
    port.receive("AB");
    QCOMPARE(form.capture().captured(), QByteArray("AB"));

    // The whole area, unchanged, in code page 932, with CR LF at line breaks.
    form.setTextAreaText(QStringLiteral("ab\r\n～①"));
    // Back to text mode before the area is sent. The click goes to the box itself, which is small
    // enough for its middle to lie on the indicator.
    QTest::mouseClick(control<QCheckBox>(form, mainForm::kBinaryModeBox), Qt::LeftButton); // untick
    click(form, mainForm::kSendButton);
    // The bytes tell code page 932 from plain Shift_JIS: there the full-width tilde U+FF5E is 81
    // 60 and the circled one is 87 40, while Shift_JIS gives 81 60 to the wave dash and has no
    // circled digits.
    QCOMPARE(port.outputs.last(), QByteArray("ab\r\n\x81\x60\x87\x40"));
    QCOMPARE(form.textAreaText(), QStringLiteral("ab\r\n～①"));

    click(form, mainForm::kSendCrButton);
    QCOMPARE(port.outputs.last(), QByteArray("\r"));
    QVERIFY(notifier.texts.isEmpty());
}

// One character without a place in code page 932 holds back the whole text, the letters that could
// be sent included. The yen sign U+00A5 and the wave dash U+301C are such characters, although the
// dash looks like the tilde the test above sends.
void TestMainWindow::unmappableCharactersAreNotSent()
{
    auto &&[port, notifier, form] = OnDouble(Start::Opened);
    form.setTextAreaText(QStringLiteral("price ¥100 〜"));
    click(form, mainForm::kSendButton);
    QVERIFY(port.outputs.isEmpty());
    QCOMPARE(notifier.texts.size(), 1);
    // The single message lists the characters that cannot be sent, in the order they stand in the
    // text and without what lies between them.
    QVERIFY(notifier.texts[0].contains(QStringLiteral("¥〜")));
}

void TestMainWindow::closedPortIsReportedByEveryButton()
{
    auto &&[port, notifier, form] = OnDouble();
    // Two captured bytes are put in place so that the end of the test can tell a refused "setting"
    // from one that went through: the latter would have set the count back to 0.
    form.capture().store(QByteArrayView("ab"));
    for (const char *button : {mainForm::kSendButton, mainForm::kSendCrButton, mainForm::kSettingButton})
        click(form, button);
    QCOMPARE(notifier.texts.size(), 3);
    for (const QString &text : notifier.texts)
        QVERIFY(text.contains(QStringLiteral("/dev/double が閉じています")));
    QVERIFY(port.outputs.isEmpty());
    QCOMPARE(form.capture().captureCount, 2);
}

// The second column is a part the message must contain: the path itself, or, where no path is
// given, the words that nothing was found.
void TestMainWindow::openFailureNamesDeviceAndReason_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << "/dev/korvela-missing"
                             << "/dev/korvela-missing";
    QTest::newRow("none named, none found") << ""
                                            << "見つかりません";
}

void TestMainWindow::openFailureNamesDeviceAndReason()
{
    QFETCH(QString, device);
    QFETCH(QString, expected);
    // A real port and not the double, so the reason comes from the system. No device has to exist
    // for this test.
    QtSerialPort port(device);
    RecordingNotifier notifier;
    MainWindow form(port, notifier);
    form.openPort();
    QCOMPARE(notifier.texts.size(), 1);
    QVERIFY2(notifier.texts[0].contains(expected), qPrintable(notifier.texts[0]));
    QVERIFY(!port.portOpen());
    // After a failed open the window stays usable: a send is answered with a message of its own,
    // the second one.
    click(form, mainForm::kSendButton);
    QCOMPARE(notifier.texts.size(), 2);
}

void TestMainWindow::openFailureAdviceFollowsTheCause_data()
{
    // The advice starts with the line breaks that part it from the reason before it, so an empty
    // advice leaves a message that ends with the reason.
    QTest::addColumn<int>("cause");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("groupMayUse");
    QTest::addColumn<QString>("advice"); // empty: none
    // The cause travels through the table as an int and is cast back to Cause in the test. Of the
    // permission rows, the group's name and whether it may use the device decide between three
    // kinds of advice.
    const int permission = int(Cause::PermissionDenied);
    QTest::newRow("permission, group dialout")
        << permission << "dialout" << true
        << QStringLiteral("\n\nこの装置はグループ dialout のものです。使うには、利用者を dialout グループに"
                          "加えてからログインし直してください:\n  sudo usermod -aG dialout $USER");
    QTest::newRow("permission, another group that may use it")
        << permission << "uucp" << true
        << QStringLiteral("\n\nこの装置はグループ uucp のものです。使うには、利用者を uucp グループに"
                          "加えてからログインし直してください:\n  sudo usermod -aG uucp $USER");
    // root:root, mode 600: no group would help.
    QTest::newRow("permission, a group that may not use it")
        << permission << "root" << false
        << QStringLiteral("\n\nこの装置はグループ root のものですが、グループには読み書きが許されて"
                          "いないため、グループに加わっても開けません。装置の権限を管理者に"
                          "変えてもらってください。");
    QTest::newRow("permission, group unknown")
        << permission << QString() << false
        << QStringLiteral("\n\nこの装置を開く権限がありません。装置の所有者とグループの権限を"
                          "管理者に確かめてもらってください。");
    QTest::newRow("busy") << int(Cause::Busy) << QString() << false
                          << QStringLiteral("\n\n別のプログラムがこのポートを使っています"
                                            " (または /run/lock に古いロックファイルが残っています)。");
    QTest::newRow("not found") << int(Cause::NotFound) << QString() << false << QString();
    QTest::newRow("other") << int(Cause::Other) << QString() << false << QString();
}

void TestMainWindow::openFailureAdviceFollowsTheCause()
{
    // The advice goes by the cause and the facts the port reports, whatever
    // its reason's words.
    QFETCH(int, cause);
    QFETCH(QString, group);
    QFETCH(bool, groupMayUse);
    QFETCH(QString, advice);
    // Builds the failure as a port reports it, with a reason of the caller's choosing. The reasons
    // used are arbitrary words, so advice drawn from their text could not match.
    auto facts = [&](const QString &reason) {
        Failure failure(Cause(cause), reason);
        failure.group = group;
        failure.groupMayUse = groupMayUse;
        return failure;
    };
    auto &&[port, notifier, form] = OnDouble();
    port.failOpen(facts(QStringLiteral("the system's reason")));
    form.openPort();
    // The whole message is compared, not a part, so advice for a cause that should have none fails
    // the test as well.
    QCOMPARE(
        notifier.texts,
        QStringList{QStringLiteral("シリアルポート /dev/double を開けません: the system's reason") + advice});
    QVERIFY(!port.portOpen());

    // The same advice when the device comes back refusing.
    form.lineRefused(facts(QStringLiteral("again")));
    // A refusal on return is a notice and not a message box text, so it is recorded in the other
    // list; it closes with the sentence that waiting goes on.
    QCOMPARE(notifier.notices,
             QStringList{QStringLiteral("シリアルポート /dev/double が戻りましたが、開けません: again") +
                         advice + QStringLiteral("\n\n開けるようになるまで待ちます。")});
}

void TestMainWindow::typicalExchangeOverALine()
{
    auto &&[pty, port, notifier, form] = OnPty();
    QVERIFY(pty.isValid());
    QVERIFY(port.portOpen());

    for (const char *option : {mainForm::kBaud2400, mainForm::kDataBits8, mainForm::kStopBits1,
                               mainForm::kParityNone, mainForm::kFlowNone})
        select(form, option);
    form.setTextAreaText(QStringLiteral("ID?"));
    click(form, mainForm::kSendButton);
    // Up to three bytes, with two seconds as the time limit; a send that does not arrive gives a
    // short result and fails instead of hanging the test.
    QCOMPARE(pty.read(3, 2s), QByteArray("ID?"));
    // The two ends of a pseudo-terminal share one set of attributes, so the far end can tell what
    // the port really set. CSTOPB clear means one stop bit; the other flags are the two kinds of
    // flow control.
    termios tio{};
    QVERIFY(pty.farAttributes(&tio));
    QCOMPARE(cfgetospeed(&tio), speed_t(B2400));
    QVERIFY(!(tio.c_cflag & (CSTOPB | CRTSCTS)));
    QVERIFY(!(tio.c_iflag & (IXON | IXOFF)));

    QVERIFY(pty.write(QByteArray("\r\nKORVELA \x93\xfa\x96\x7b\r\n")));
    // The received text follows the "ID?" that was sent, since sending leaves the area as it was.
    // The four bytes 93 FA 96 7B are the two characters after the name.
    QTRY_COMPARE(form.textAreaText(), QStringLiteral("ID?\r\nKORVELA 日本\r\n"));
    QVERIFY(notifier.texts.isEmpty());
}

void TestMainWindow::receivedTextIsAppended_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QString>("area");

    QTest::newRow("AB then CD") << QByteArrayList{"AB", "CD"} << "ABCD";
    // A CR that ends one read and an LF that begins the next are one break, so the area has to
    // remember across reads how the last one ended.
    QTest::newRow("CR LF split across reads") << QByteArrayList{"one\r", "\ntwo"} << "one\r\ntwo";
    QTest::newRow("lone CR and lone LF") << QByteArrayList{"a\rb\nc"} << "a\r\nb\r\nc";
    QTest::newRow("CR CR is two breaks") << QByteArrayList{"a\r", "\rb"} << "a\r\n\r\nb";
    // 96 is the first half of a character whose second half, 7B, comes in the next read. It must
    // be held back, not shown as a fault, until then.
    QTest::newRow("a character split inside")
        << QByteArrayList{"\x93\xfa\x96", "\x7b\x8c\xea"} << QString::fromUtf8("日本語");
    QTest::newRow("nothing waiting") << QByteArrayList{"", "x"} << "x";
}

void TestMainWindow::receivedTextIsAppended()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QString, area);

    auto &&[pty, port, notifier, form] = OnPty();
    // Lets the loop below wait for one write to be taken in before the next is made. Without that
    // the system could join "one\r" and "\ntwo" into a single read, and the split under test would
    // never happen.
    QSignalSpy comm(&port, &SerialPort::inputWaiting);
    for (const QByteArray &read : reads) {
        if (read.isEmpty()) {
            emit port.inputWaiting(); // a notification with nothing waiting
            continue;
        }
        QVERIFY(pty.write(read));
        // The signal cannot slip past between the write and the wait: the port's notification
        // needs the event loop, which runs only inside `wait()`.
        QVERIFY(comm.wait(2000));
    }
    QCOMPARE(form.textAreaText(), area);
}

namespace {

// The text area shows the end of a text longer than it: the bar at its end
// and the last line whole in sight.
bool showsEnd(const QPlainTextEdit &area)
{
    const QScrollBar *bar = area.verticalScrollBar();
    // A cursor of the test's own, so the operator's cursor and selection are left alone.
    // `cursorRect()` answers in viewport coordinates, which is why the height of the viewport is
    // the limit below.
    QTextCursor end(area.document());
    end.movePosition(QTextCursor::End);
    const QRect last = area.cursorRect(end);
    // A maximum of 0 means the text fits and the bar is at its end trivially, so that case counts
    // as a failure to show the end.
    return bar->maximum() > 0 && bar->value() == bar->maximum() && last.top() >= 0 &&
        last.bottom() < area.viewport()->height();
}

// A hundred lines of 80 characters. The area holds them in paragraphs of
// several lines, and counts each paragraph as one line until it lays the
// paragraph out: its range grows after it took the text in.
const QByteArray kLines = textLines(100 * 82);

} // namespace

void TestMainWindow::viewFollowsTheEndThroughResizesAndFonts()
{
    auto &&[port, notifier, form] = OnDouble(Start::ShownAndOpened);
    auto *area = control<QPlainTextEdit>(form, mainForm::kTextArea);
    const QScrollBar *bar = area->verticalScrollBar();
    // The text is 8200 bytes, a hundred lines of 80 characters with CR LF, far more than the area
    // can show at once.
    port.receive(kLines);
    form.textAreaText(); // takes in what is waiting
    QTRY_VERIFY(showsEnd(*area));

    // Each moves the end and leaves the place where it stood.
    const QSize designed = form.size();
    // Both sizes start from the designed height, but `area->height()` is read when a change runs:
    // "taller" adds to the designed height whatever height "shorter" left the area with.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"shorter", [&] { form.resize(designed.width(), designed.height() - area->height() / 2); }},
        {"taller", [&] { form.resize(designed.width(), designed.height() + area->height()); }},
        {"larger font",
         [&] {
             QFont font = area->font();
             font.setPointSizeF(font.pointSizeF() * 1.5);
             area->setFont(font);
         }},
    };
    for (const auto &[what, change] : changes) {
        // Noted before the change so that the test can wait for the range to move. Checked at
        // once, the view could pass on the layout from before the change.
        const int maximum = bar->maximum();
        change();
        QTRY_VERIFY2(bar->maximum() != maximum, what);
        QTRY_VERIFY2(showsEnd(*area), what);
        // Following must go on after the change as well: the view is checked once with the old
        // text and once more with new text behind it.
        port.receive(kLines);
        form.textAreaText();
        QTRY_VERIFY2(showsEnd(*area), what);
    }
}

// Pairs a way of leaving the end with a way of coming back. The two differ in kind in some rows,
// so returning does not have to be by the means used to leave.
void TestMainWindow::scrollingUpStopsFollowingUntilBackAtTheEnd_data()
{
    QTest::addColumn<OperatorScroll>("up");
    QTest::addColumn<OperatorScroll>("back");

    QTest::newRow("wheel") << OperatorScroll::WheelUp << OperatorScroll::WheelToEnd;
    QTest::newRow("page up key, ctrl+end") << OperatorScroll::PageUpKey << OperatorScroll::CtrlEndKey;
    QTest::newRow("ctrl+home, slider") << OperatorScroll::CtrlHomeKey << OperatorScroll::SliderDraggedToEnd;
    QTest::newRow("trough") << OperatorScroll::TroughAboveSlider << OperatorScroll::CtrlEndKey;
    QTest::newRow("slider") << OperatorScroll::SliderDraggedUp << OperatorScroll::WheelToEnd;
}

void TestMainWindow::scrollingUpStopsFollowingUntilBackAtTheEnd()
{
    QFETCH(OperatorScroll, up);
    QFETCH(OperatorScroll, back);

    auto &&[port, notifier, form] = OnDouble(Start::ShownAndOpened);
    auto *area = control<QPlainTextEdit>(form, mainForm::kTextArea);
    const QScrollBar *bar = area->verticalScrollBar();
    port.receive(kLines);
    form.textAreaText();
    QTRY_VERIFY(showsEnd(*area));
    // The keys move the operator's cursor, at the end here; going there
    // leaves the view following.
    area->setFocus();
    QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
    port.receive(kLines);
    form.textAreaText();
    QTRY_VERIFY(showsEnd(*area));

    scrollAsOperator(*area, up);
    QVERIFY(bar->value() < bar->maximum());
    // The place the operator chose. It has to survive text arriving below it, which lengthens the
    // range but must not move the bar.
    const int left = bar->value();
    int maximum = bar->maximum();
    port.receive(kLines);
    form.textAreaText();
    // Waits until the new text is laid out. Before that the bar would be unmoved in any case, and
    // the comparison after it would prove nothing.
    QTRY_VERIFY(bar->maximum() > maximum);
    QCOMPARE(bar->value(), left);
    // A resize does not turn following on again.
    const QSize designed = form.size();
    const int height = area->height();
    form.resize(designed.width(), designed.height() + height);
    QTRY_VERIFY(area->height() > height);
    // Read again because the resize changed the range; growth against the old figure could come
    // from the resize and not from the text.
    maximum = bar->maximum();
    port.receive(kLines);
    form.textAreaText();
    QTRY_VERIFY(bar->maximum() > maximum);
    QCOMPARE(bar->value(), left);

    // Back at the end, following resumes by itself, which the text received after this shows.
    scrollAsOperator(*area, back);
    QTRY_VERIFY(showsEnd(*area));
    port.receive(kLines);
    form.textAreaText();
    QTRY_VERIFY(showsEnd(*area));
}

namespace {

// Joins `count` copies of a unit that may be longer than one byte, such as "0F,", and gives an
// empty array for a count of 0.
QByteArray repeated(QByteArrayView unit, qsizetype count)
{
    QByteArray out;
    for (qsizetype i = 0; i < count; ++i)
        out += unit;
    return out;
}

qsizetype longestParagraph(const QTextDocument *document)
{
    qsizetype longest = 0;
    // `length()` of a block counts its closing separator, so one is taken off to get the
    // characters the paragraph holds.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        longest = std::max<qsizetype>(longest, block.length() - 1);
    return longest;
}

} // namespace

// The bytes are both what is set as text and what is received; the second column is how the area
// must read afterwards. Where a row has breaks other than CR LF the two differ.
void TestMainWindow::longTextReadsBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("area");

    const QByteArray letters = repeated("A", 5000);
    QTest::newRow("one letter, no break") << letters << QString::fromLatin1(letters);
    const QByteArray dump = repeated("0F,", 2000);
    QTest::newRow("dump without a break") << dump << QString::fromLatin1(dump);
    // Long lines: paragraphs end at line breaks before they grow too long.
    const QByteArray lines = repeated(repeated("x", 150) + "\r\n", 40);
    QTest::newRow("long lines") << lines << QString::fromLatin1(lines);
    // A break exactly where a paragraph is full, and breaks of every kind.
    const QByteArray full = repeated("B", ReceiveView::kMaxParagraph) + "\n" + repeated("C", 3000) + "\r\r\n";
    QTest::newRow("break at a full paragraph")
        << full
        << QString::fromLatin1(repeated("B", ReceiveView::kMaxParagraph) + "\r\n" + repeated("C", 3000) +
                               "\r\n\r\n");
}

void TestMainWindow::longTextReadsBackUnchanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, area);

    auto &&[port, notifier, form] = OnDouble(Start::ShownAndOpened);
    const QTextDocument *document = control<QPlainTextEdit>(form, mainForm::kTextArea)->document();

    form.setTextAreaText(QString::fromLatin1(bytes));
    QCOMPARE(form.textAreaText(), area);
    // The area may split a long line into paragraphs of its own, but the splits must not show in
    // the text read back; this checks that the limit was kept while the line above checked the
    // text.
    QVERIFY(longestParagraph(document) <= ReceiveView::kMaxParagraph);

    // Received in reads that split the text anywhere, after what the area held.
    form.setTextAreaText(QStringLiteral("ID?"));
    // 5000 letters come as six reads of 777 bytes and a last one of 338; `mid()` returns what is
    // left when fewer bytes remain. The three characters already there shift where the paragraphs
    // fill up.
    for (qsizetype at = 0; at < bytes.size(); at += 777)
        port.receive(bytes.mid(at, 777));
    QCOMPARE(form.textAreaText(), QStringLiteral("ID?") + area);
    QVERIFY(longestParagraph(document) <= ReceiveView::kMaxParagraph);
}

void TestMainWindow::randomBytesReadBackExactly()
{
    // Line noise: every byte value, faults, controls, breaks of every kind.
    std::mt19937 random(29);
    QByteArray bytes(120000, '\0');
    for (char &b : bytes)
        b = char(random() & 0xFF);
    bytes += 'Z'; // no lead byte left waiting at the end
    // What reading the area must give: the decoded text, every break CR LF.
    QString area;
    // Decoded in one piece, while the window gets the same bytes in many. The two agree only if
    // characters cut by a read are put together again.
    const QString decoded = decodeCp932(bytes);
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        if (decoded[i] == u'\r' || decoded[i] == u'\n') {
            area += QStringLiteral("\r\n");
            // A CR takes the LF after it along, so the pair gives one break, and the index check
            // keeps a CR at the very end from looking past it. CR CR LF gives two breaks.
            if (decoded[i] == u'\r' && i + 1 < decoded.size() && decoded[i + 1] == u'\n')
                ++i;
        } else {
            area += decoded[i];
        }
    }

    auto &&[port, notifier, form] = OnDouble(Start::ShownAndOpened);
    // The sizes are used in turn and come to 7764 bytes a round, so the 120001 bytes take 125
    // reads. Events are run after reads 0, 16 and so on up to 112; the rest pile up between.
    const qsizetype reads[] = {1, 2, 3, 517, 4093, 77, 1024, 2047};
    qsizetype at = 0;
    for (int i = 0; at < bytes.size(); ++i) {
        const qsizetype size = reads[i % std::size(reads)];
        port.receive(bytes.mid(at, size));
        at += size;
        if (i % 16 == 0)
            QCoreApplication::processEvents(); // some go into the area as they come
    }
    QCOMPARE(form.textAreaText(), area);

    // The same text by the other way in: set as a whole, with its mixed breaks, it must read back
    // as the received bytes did.
    form.setTextAreaText(decoded);
    QCOMPARE(form.textAreaText(), area);
}

void TestMainWindow::operatorEditsAtAContinuation()
{
    auto &&[port, notifier, form] = OnDouble(Start::Shown);
    auto *text = control<QPlainTextEdit>(form, mainForm::kTextArea);
    const QString letters(3000, u'a');
    form.setTextAreaText(letters);
    // The single line must be longer than one paragraph may be, or there would be no continuation
    // to edit.
    QVERIFY(text->document()->blockCount() > 1);
    // A continuation's start takes up a position in the document but no character in the text. If
    // the first paragraph held 1000 letters, `split` would be 1001 and the letter there would have
    // index 1000 in the text; hence the `split - 1` below.
    const int split = text->document()->findBlockByNumber(1).position();
    text->setFocus();
    auto placeCursor = [&](int position) {
        QTextCursor cursor(text->document());
        cursor.setPosition(position);
        text->setTextCursor(cursor);
    };

    // Typing at the start of a continuation belongs to the line.
    placeCursor(split);
    QTest::keyClick(text, Qt::Key_X);
    // The "x" marks the spot among equal letters, so a key typed on the wrong side of the text
    // would show.
    QCOMPARE(form.textAreaText(), QString(letters).insert(split - 1, u'x'));
    QTest::keyClick(text, Qt::Key_Backspace);
    QCOMPARE(form.textAreaText(), letters);

    // Enter inside a continuation is a line break; undo takes it back.
    placeCursor(split + 10);
    QTest::keyClick(text, Qt::Key_Return);
    // Ten letters into the continuation is position split + 10, which is index split + 9 in the
    // text.
    QCOMPARE(form.textAreaText(), QString(letters).insert(split + 9, u"\r\n"));
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.textAreaText(), letters);

    // Enter exactly where a continuation starts, then Backspace: the break
    // comes and goes, and the line is whole again.
    placeCursor(split);
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(form.textAreaText(), QString(letters).insert(split - 1, u"\r\n"));
    QTest::keyClick(text, Qt::Key_Backspace);
    QCOMPARE(form.textAreaText(), letters);

    // A continuation's start is no character: Backspace there takes the
    // character before it, Delete before it the one after; undo and redo
    // take that back and forth.
    const QString shorter = QString(letters).remove(split - 2, 1);
    placeCursor(split);
    QTest::keyClick(text, Qt::Key_Backspace);
    QCOMPARE(form.textAreaText(), shorter);
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.textAreaText(), letters);
    QTest::keyClick(text, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form.textAreaText(), shorter);
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.textAreaText(), letters);
    placeCursor(split - 1);
    QTest::keyClick(text, Qt::Key_Delete);
    QCOMPARE(form.textAreaText(), QString(letters).remove(split - 1, 1));

    // A continuation emptied by the operator, then the line break after it
    // deleted: the line after it joins the line before.
    const QString first(ReceiveView::kMaxParagraph * 3 / 2, u'a');
    // The second line does not fit after the rest of the first.
    const QString second(ReceiveView::kMaxParagraph / 2 + 100, u'b');
    // With a limit of M, a first paragraph of M letters leaves M/2 for the continuation. That and
    // the M/2 + 100 letters of the second line make M + 100, over the limit, so the two cannot
    // share a paragraph.
    form.setTextAreaText(first + QStringLiteral("\r\n") + second);
    const QTextBlock continuation = text->document()->findBlockByNumber(1);
    QVERIFY(continuation.text().startsWith(u'a') && continuation.next().text() == second);
    // Selects the continuation's text without its separator, so that Delete leaves an empty
    // paragraph standing between the two lines.
    QTextCursor selection(continuation);
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    text->setTextCursor(selection);
    QTest::keyClick(text, Qt::Key_Delete);
    // The deletion took only what stands after the continuation's start, so its position is
    // unchanged and still gives the number of letters before it, after one is taken off for the
    // separator.
    const QString kept = first.left(continuation.position() - 1);
    QCOMPARE(form.textAreaText(), kept + QStringLiteral("\r\n") + second);
    // The emptied paragraph is number 1, so the second line is number 2. Backspace at its start
    // removes the line break, and the empty paragraph must not be left behind as a break of its
    // own.
    placeCursor(text->document()->findBlockByNumber(2).position());
    QTest::keyClick(text, Qt::Key_Backspace);
    QCOMPARE(form.textAreaText(), kept + second);
}

void TestMainWindow::binaryCapture()
{
    auto &&[pty, port, notifier, form] = OnPty();
    form.setTextAreaText(QStringLiteral("earlier"));
    QTest::mouseClick(control<QCheckBox>(form, mainForm::kBinaryModeBox), Qt::LeftButton);

    // The length is given because the first byte is zero, where a plain C string would end.
    QVERIFY(pty.write(QByteArray("\x00\xff\x41", 3)));
    QTRY_COMPARE(form.capture().captureCount, 3);
    QCOMPARE(form.capture().captured(), QByteArray("\x00\xff\x41", 3));
    // The status takes the place of the text that was there: "earlier" is gone.
    QCOMPARE(form.textAreaText(), QStringLiteral(" 3Byte Receive"));

    // Back in text mode, received text follows the status.
    QTest::mouseClick(control<QCheckBox>(form, mainForm::kBinaryModeBox), Qt::LeftButton);
    QVERIFY(pty.write("ok"));
    QTRY_COMPARE(form.textAreaText(), QStringLiteral(" 3Byte Receiveok"));
    QCOMPARE(form.capture().captureCount, 3);
}

void TestMainWindow::captureStopsAtTheBuffersEnd()
{
    auto &&[port, notifier, form] = OnDouble(Start::Opened);
    control<QCheckBox>(form, "Check1")->setChecked(true);
    // Five bytes more than the buffer holds. The pattern repeats after 251 bytes, which does not
    // line up with blocks of a power of two, so bytes stored in the wrong place would differ from
    // those expected.
    QByteArray bytes(Capture::kSize + 5, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    port.receive(bytes.left(60000));
    QCOMPARE(form.textAreaText(), QStringLiteral(" 60000Byte Receive"));
    port.receive(bytes.mid(60000));
    QCOMPARE(form.capture().captureCount, Capture::kSize);
    QCOMPARE(form.capture().captured(), bytes.left(Capture::kSize));
    QCOMPARE(form.capture().dropped, 5);
    // The first read brought 60000 bytes and the second six: one of them fills the buffer to 60001
    // and the other five are dropped.
    QVERIFY(form.textAreaText().startsWith(QStringLiteral(" 60001Byte Receive")));
    QVERIFY(form.textAreaText().contains(QStringLiteral("5 バイトを捨てました")));
    // A second read past the end adds to what was dropped.
    port.receive("xyz");
    // The five from before and these three. The stored bytes must be the same as before, so a full
    // buffer is not started over.
    QCOMPARE(form.capture().dropped, 8);
    QVERIFY(form.textAreaText().contains(QStringLiteral("8 バイトを捨てました")));
    QCOMPARE(form.capture().captured(), bytes.left(Capture::kSize));
}

void TestMainWindow::settingAndBinaryDataClear()
{
    auto &&[port, notifier, form] = OnDouble(Start::Opened);
    control<QCheckBox>(form, mainForm::kBinaryModeBox)->setChecked(true);
    port.receive("ABCDE");

    click(form, mainForm::kSettingButton); // the count goes back, the bytes stay
    port.receive("xy");
    QCOMPARE(form.capture().captureCount, 2);
    // Read from the buffer directly, past the count of 2, because `captured()` would stop at "xy".
    // The new bytes lie over "AB" and "CDE" is still there.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(form.capture().captureBuffer.data()), 5),
             QByteArray("xyCDE"));

    form.setTextAreaText(QStringLiteral("kept"));
    click(form, mainForm::kClearCaptureButton);
    QCOMPARE(form.capture().captureCount, 0);
    // The whole buffer is looked at, not only the counted part: unlike "setting", this button
    // wipes the bytes as well as the count.
    QVERIFY(std::all_of(form.capture().captureBuffer.begin(), form.capture().captureBuffer.end(),
                        [](std::uint8_t b) { return b == 0; }));
    QCOMPARE(form.textAreaText(), QStringLiteral("kept"));

    click(form, mainForm::kClearTextButton);
    QCOMPARE(form.textAreaText(), QString());
}

void TestMainWindow::lineThatKeepsItsFormatIsToldOnce()
{
    // A pseudo-terminal runs 8 bits without parity only.
    auto &&[pty, port, notifier, form] = OnPty();
    QVERIFY(pty.isValid());
    QVERIFY(port.portOpen());
    const QString sevenEven = QStringLiteral(
        "この回線は 8 ビット・パリティなしで動作します (7 ビット・偶数パリティは使えません)。");

    for (const char *option : {mainForm::kBaud2400, mainForm::kDataBits7, mainForm::kStopBits2,
                               mainForm::kParityEven, mainForm::kFlowXonXoff})
        select(form, option);
    click(form, mainForm::kSettingButton);
    QCOMPARE(notifier.texts, QStringList{sevenEven});
    // Taken value by value: the speed and the two stop bits are as asked, while data bits and
    // parity stay at what the line can run.
    QCOMPARE(port.settings(), QStringLiteral("2400,N,8,2"));
    termios tio{};
    QVERIFY(pty.farAttributes(&tio));
    QCOMPARE(cfgetospeed(&tio), speed_t(B2400));
    QVERIFY(tio.c_cflag & CSTOPB);
    QVERIFY(tio.c_iflag & IXON);

    // Nothing changed: no second notice, and sending goes on. The options
    // stay as chosen.
    click(form, mainForm::kSettingButton);
    form.setTextAreaText(QStringLiteral("ab"));
    // Sending writes the options too, so this is a third write of the same refused choice, and it
    // stays without a notice.
    click(form, mainForm::kSendButton);
    QCOMPARE(pty.read(2, 2s), QByteArray("ab"));
    QCOMPARE(notifier.texts.size(), 1);
    // The options show what the operator chose, not what the line runs, so the next write asks for
    // 7 bits and even parity again.
    QVERIFY(control<QRadioButton>(form, mainForm::kDataBits7)->isChecked());
    QVERIFY(control<QRadioButton>(form, mainForm::kParityEven)->isChecked());

    // 8 bits without parity and no flow control: taken as asked, and sent.
    for (const char *option :
         {mainForm::kDataBits8, mainForm::kParityNone, mainForm::kStopBits1, mainForm::kFlowNone})
        select(form, option);
    form.setTextAreaText(QStringLiteral("hello"));
    click(form, mainForm::kSendButton);
    QCOMPARE(pty.read(5, 2s), QByteArray("hello"));
    click(form, mainForm::kSendCrButton);
    QCOMPARE(pty.read(1, 2s), QByteArray("\r"));
    // Still the one notice from the beginning: a line that takes everything asked gives no cause
    // for another.
    QCOMPARE(notifier.texts.size(), 1);
    QCOMPARE(port.settings(), QStringLiteral("2400,N,8,1"));
    QVERIFY(pty.farAttributes(&tio));
    QVERIFY(!(tio.c_cflag & (CSTOPB | CRTSCTS)));
    QVERIFY(!(tio.c_iflag & (IXON | IXOFF)));

    // A new choice the line cannot take is told again.
    select(form, mainForm::kParityOdd);
    click(form, mainForm::kSettingButton);
    QCOMPARE(notifier.texts.size(), 2);
    QCOMPARE(notifier.texts[1],
             QStringLiteral("この回線は パリティなしで動作します (奇数パリティは使えません)。"));
}

void TestMainWindow::failedLineWriteIsReported()
{
    auto &&[port, notifier, form] = OnDouble(Start::Opened);
    port.failLineWrites(QStringLiteral("Input/output error"));
    select(form, mainForm::kBaud2400);
    form.setTextAreaText(QStringLiteral("x"));
    click(form, mainForm::kSendButton);
    // The port's own reason is shown and nothing is sent: the options are written before the text,
    // and a failure there ends the send.
    QCOMPARE(notifier.texts, QStringList{QStringLiteral("Input/output error")});
    QVERIFY(port.outputs.isEmpty());
    QCOMPARE(port.settings(), QStringLiteral("9600,N,8,1"));

    // The line back: the same options are written and the area sent.
    port.failLineWrites(QString());
    // No option is touched in between. The failed write was not taken as done, so the same click
    // writes 2400 and then sends.
    click(form, mainForm::kSendButton);
    QCOMPARE(port.outputs, QList<QByteArray>{"x"});
    QCOMPARE(port.settings(), QStringLiteral("2400,N,8,1"));
    QCOMPARE(notifier.texts.size(), 1);
}

void TestMainWindow::binaryBoxFollowsItsState_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse click") << "click";
    QTest::newRow("Space key") << "space";
    QTest::newRow("toggle (the accessibility action)") << "toggle";
}

void TestMainWindow::binaryBoxFollowsItsState()
{
    QFETCH(QString, how);
    auto &&[port, notifier, form] = OnDouble(Start::Opened);
    auto *box = control<QCheckBox>(form, mainForm::kBinaryModeBox);
    // Three ways to change the box. `toggle()` changes the state without a `clicked()` signal, so
    // the window has to go by the state and not by the click.
    auto change = [&] {
        if (how == u"click")
            QTest::mouseClick(box, Qt::LeftButton);
        else if (how == u"space")
            QTest::keyClick(box, Qt::Key_Space);
        else
            box->toggle();
    };
    change();
    QVERIFY(box->isChecked());
    port.receive("AB");
    QCOMPARE(form.capture().captureCount, 2);
    change();
    QVERIFY(!box->isChecked());
    // The count stays at 2 and the letters show up in the area, so one change back is enough to
    // leave binary mode.
    port.receive("cd");
    QCOMPARE(form.capture().captureCount, 2);
    QVERIFY(form.textAreaText().endsWith(QStringLiteral("cd")));
}

void TestMainWindow::heldLeadByteDoesNotOutlive_data()
{
    // In the first row clearing also removes "data"; in the second the text stays and only the
    // held byte has to go.
    QTest::addColumn<QStringList>("clicks"); // between the two receptions
    QTest::addColumn<QString>("area");
    QTest::newRow("text Clear") << QStringList{mainForm::kClearTextButton} << "abc\r\n";
    QTest::newRow("Binary Mode on and off")
        << QStringList{mainForm::kBinaryModeBox, mainForm::kBinaryModeBox} << "dataabc\r\n";
}

void TestMainWindow::heldLeadByteDoesNotOutlive()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, area);
    auto &&[port, notifier, form] = OnDouble(Start::Opened);
    // 82 waits for its second byte; joined with the next "a" it would be "Ｂ".
    port.receive("data\x82");
    // The held byte is not shown, and reading the area does not give it up either: it still waits
    // when the clicks below come.
    QCOMPARE(form.textAreaText(), QStringLiteral("data"));
    for (const QString &name : clicks)
        click(form, qPrintable(name));
    port.receive("abc\r\n");
    QCOMPARE(form.textAreaText(), area);
}

void TestMainWindow::lostPortIsReportedOnce()
{
    // A notice: the loss does not hold up the window.
    auto &&[pty, port, notifier, form] = OnPty();
    // Closing the far end is how a pseudo-terminal loses its line; the port learns of it through
    // the event loop.
    pty.closeFar();
    QTRY_COMPARE(notifier.notices.size(), 1);
    QVERIFY(!port.portOpen());
    // The closed port has no notifier left: once the event loop has turned,
    // nothing it had queued can add a second notice.
    QVERIFY(eventLoopTurned());
    QCOMPARE(notifier.notices.size(), 1);
    QVERIFY(notifier.notices[0].contains(pty.devicePath()));
    QCOMPARE(notifier.texts, QStringList());
    // The loss itself was told as a notice, without a box. Pressing a button on the closed port is
    // the operator's own act and is answered with a message.
    click(form, mainForm::kSendCrButton);
    QCOMPARE(notifier.texts.size(), 1);
}

void TestMainWindow::sendHeldByXoffReturnsAndIsDropped()
{
    auto &&[pty, port, notifier, form] = OnPty();
    QVERIFY(port.portOpen());
    select(form, mainForm::kFlowXonXoff);
    click(form, mainForm::kSettingButton);
    QVERIFY(notifier.texts.isEmpty());
    // The device sends XOFF and never XON; its text after it, once shown,
    // says the line took the XOFF first.
    QVERIFY(pty.write("\x13ready"));
    QTRY_COMPARE(form.textAreaText(), QStringLiteral("ready"));

    // Far more than the line holds: "送信" returns with it waiting.
    QByteArray text;
    // The lines are numbered, so a part that was lost, repeated or out of order would show when
    // what went is compared with the beginning of the text.
    for (int i = 0; text.size() < 100000; ++i)
        text += QByteArray::number(i) + "\r\n";
    form.setTextAreaText(QString::fromLatin1(text));
    // Taken from the area before anything more is received. The text is digits and CR LF, so one
    // character is one byte on the line.
    const qsizetype sentText = form.textAreaText().toLatin1().size();
    click(form, mainForm::kSendButton);
    auto *waiting = control<QLabel>(form, "lineWaiting");
    // This window is never shown, so `isVisible()` would be false whatever the bar did;
    // `isHidden()` goes by the label's own state.
    QTRY_VERIFY(!waiting->isHidden());
    QVERIFY2(waiting->text().startsWith(QStringLiteral("送信待ち ")), qPrintable(waiting->text()));
    QVERIFY(form.lineMenu().dropOutputItem()->isEnabled());

    // The window answers meanwhile: what the device sends is shown.
    QVERIFY(pty.write("more"));
    QTRY_VERIFY(form.textAreaText().endsWith(QStringLiteral("more")));
    // The far end has what went before the XOFF, and nothing more comes.
    const QByteArray went = pty.read(sentText, 500ms);
    QVERIFY(went.size() < sentText);
    QCOMPARE(went, text.left(went.size()));
    // No byte is unaccounted for: what the far end has and what still waits add up to the whole
    // text. The message below gives the same two figures.
    QCOMPARE(port.outputWaiting(), sentText - went.size());

    // "送信中止" drops what waits and says how much went.
    form.lineMenu().dropOutputItem()->trigger();
    QCOMPARE(notifier.texts,
             QStringList{
                 QStringLiteral("送信を中止しました: %1 バイト送信済み、送信待ちの %2 バイトを捨てました。")
                     .arg(went.size())
                     .arg(sentText - went.size())});
    QCOMPARE(port.outputWaiting(), 0);
    QVERIFY(waiting->isHidden());
    QVERIFY(!form.lineMenu().dropOutputItem()->isEnabled());
    // XON: nothing that was dropped follows; the line sends again.
    QVERIFY(pty.write("\x11"));
    // Nothing is expected, so this waits out its 300 ms. A dropped byte that was still queued
    // would come through here, now that the line may send.
    QCOMPARE(pty.read(1, 300ms), QByteArray());
    form.setTextAreaText(QStringLiteral("after"));
    click(form, mainForm::kSendButton);
    QCOMPARE(pty.read(5, 2s), QByteArray("after"));
    // The count of bytes sent takes in what went before the stop and the five of "after"; the
    // dropped ones are not in it.
    QTRY_COMPARE(control<QLabel>(form, "lineSent")->text(),
                 QStringLiteral("送信 %1 B").arg(byteCountText(went.size() + 5)));
}

void TestMainWindow::sendsWhileHeldQueueAndALossTellsWhatWent()
{
    auto &&[port, notifier, form] = OnDouble(Start::Opened);
    auto *waiting = control<QLabel>(form, "lineWaiting");
    QVERIFY(waiting->isHidden());
    QVERIFY(!form.lineMenu().dropOutputItem()->isEnabled());
    QCOMPARE(form.lineMenu().dropOutputItem()->toolTip(),
             QStringLiteral("送信を待っているデータはありません。"));

    // Held after two bytes: a second send and a CR wait behind the first.
    port.holdLineAfter(2);
    form.setTextAreaText(QStringLiteral("abcd"));
    click(form, mainForm::kSendButton);
    QCOMPARE(port.outputs, QList<QByteArray>{"ab"});
    QCOMPARE(waiting->text(), QStringLiteral("送信待ち 2 B"));
    form.setTextAreaText(QStringLiteral("ef"));
    click(form, mainForm::kSendButton);
    click(form, mainForm::kSendCrButton);
    QCOMPARE(waiting->text(), QStringLiteral("送信待ち 5 B"));
    QVERIFY(form.lineMenu().dropOutputItem()->isEnabled());
    // Its tooltip is then only its caption.
    QCOMPARE(form.lineMenu().dropOutputItem()->toolTip(), QStringLiteral("送信中止"));
    port.releaseLine();
    // Joined before comparing, because the held bytes may leave in pieces of another size than
    // they were sent in. What counts is that the order is kept.
    QCOMPARE(port.outputs.join(), QByteArray("abcdef\r"));
    QVERIFY(waiting->isHidden());
    QVERIFY(!form.lineMenu().dropOutputItem()->isEnabled());

    // A loss while bytes wait is told once, with what went.
    port.holdLineAfter(1);
    // One byte of "xyz" goes out and two wait, which are the figures the notice must end with.
    form.setTextAreaText(QStringLiteral("xyz"));
    click(form, mainForm::kSendButton);
    port.loseLine(QStringLiteral("Input/output error"));
    QCOMPARE(notifier.notices.size(), 1);
    QVERIFY2(notifier.notices[0].endsWith(
                 QStringLiteral("\n1 バイト送信済み、送信待ちの 2 バイトは送っていません。")),
             qPrintable(notifier.notices[0]));
    QVERIFY(notifier.texts.isEmpty());
    QVERIFY(waiting->isHidden());
    QVERIFY(!form.lineMenu().dropOutputItem()->isEnabled());
}

void TestMainWindow::exitClosesThePort()
{
    auto &&[port, notifier, form] = OnDouble(Start::ShownAndOpened);
    QVERIFY(port.portOpen());
    // The port is closed by the button itself and not by the window being destroyed: the checks
    // run while the window still exists, and "close" is the last thing asked of the port.
    click(form, mainForm::kExitButton);
    QVERIFY(!port.portOpen());
    QVERIFY(form.isEnding());
    QVERIFY(!form.isVisible());
    QCOMPARE(port.calls.last(), QStringLiteral("close"));
}

void TestMainWindow::receivedTextStopsAtTheBound()
{
    auto &&[port, notifier, form] = OnDouble(Start::Opened);
    // A small limit, so that it can be passed with few bytes. It counts characters of the area's
    // text, a line break as two.
    form.setReceivedTextLimit(100);
    auto notShown = [&form] { return control<QLabel>(form, "lineNotShown"); };
    QVERIFY(notShown()->isHidden());
    port.receive(QByteArray(60, 'a'));
    port.receive(QByteArray(30, 'b') + "\r\n" + QByteArray(30, 'c'));
    // What fits is shown; the operator hears once where showing stopped, in
    // the status bar's count of bytes received, and the status bar counts
    // what is not shown.
    const QString shown = QString(60, u'a') + QString(30, u'b') + QStringLiteral("\r\n") + QString(8, u'c');
    QCOMPARE(form.textAreaText(), shown);
    QCOMPARE(notifier.notices.size(), 1);
    QVERIFY2(notifier.notices.first().contains(QStringLiteral("受信 122 B の時点で")),
             qPrintable(notifier.notices.first()));
    QTRY_COMPARE(notShown()->text(), QStringLiteral("未表示 22 文字"));
    QVERIFY(!notShown()->isHidden());
    QCOMPARE(control<QLabel>(form, "lineReceived")->text(), QStringLiteral("受信 122 B"));

    // Text keeps coming: no box again, and the count moves on meanwhile.
    QTimer traffic;
    connect(&traffic, &QTimer::timeout, &form, [&port] { port.receive(QByteArray(1000, 'e')); });
    traffic.start(1);
    const QString before = notShown()->text();
    QTRY_VERIFY(notShown()->text() != before);
    const QString next = notShown()->text();
    QTRY_VERIFY(notShown()->text() != next);
    traffic.stop();
    // The bytes are plain letters and breaks, one character each, so what is not shown is
    // everything received less the 100 that are. The timer is stopped first, as both figures would
    // otherwise keep moving.
    QTRY_COMPARE(notShown()->text(),
                 QStringLiteral("未表示 %1 文字").arg(byteCountText(port.receivedBytes() - 100)));
    QCOMPARE(notifier.notices.size(), 1);
    QCOMPARE(form.textAreaText(), shown);

    // Nothing after a gap is shown, even where an edit made room; a new
    // text makes room and starts the count afresh.
    form.setTextAreaText(QStringLiteral("x"));
    // A new text ends the gap: the count of what is not shown disappears and received text is
    // appended again.
    QTRY_VERIFY(notShown()->isHidden());
    port.receive("more");
    QCOMPARE(form.textAreaText(), QStringLiteral("xmore"));
    QCOMPARE(notifier.notices.size(), 1);
    // "xmore" takes 5 of the 100, so 95 of these 200 fit and 105 do not. The notice comes a second
    // time, and its byte count is the port's total, not a count since the new text.
    port.receive(QByteArray(200, 'd'));
    QCOMPARE(notifier.notices.size(), 2);
    QVERIFY2(notifier.notices.last().contains(
                 QStringLiteral("受信 %1 B の時点で").arg(byteCountText(port.receivedBytes()))),
             qPrintable(notifier.notices.last()));
    // Makes it 106 not shown, and no further notice, as the limit was passed already.
    port.receive("z");
    QCOMPARE(form.textAreaText(), QStringLiteral("xmore") + QString(95, u'd'));
    QTRY_COMPARE(notShown()->text(), QStringLiteral("未表示 106 文字"));
    // "text Clear" makes room again.
    click(form, mainForm::kClearTextButton);
    QTRY_VERIFY(notShown()->isHidden());
    port.receive("f");
    QCOMPARE(form.textAreaText(), QStringLiteral("f"));
    QCOMPARE(notifier.notices.size(), 2);
}

// This macro builds the QApplication that widgets need. The include after it is required because a
// class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
