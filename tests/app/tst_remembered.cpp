/*
 * Runs the whole program against a port double and a settings store in a temporary folder,
 * checking both directions of the exchange between store and windows. A test hands the program the
 * store and a set of settings, starts it, works the windows through their real controls, and
 * compares either the windows with the settings or the reloaded store with the windows. The
 * settings must be handed over before the start, because the port is opened with them. No real
 * serial line is involved.
 */
#include "app/program.h"
#include "app/record_command.h"
#include "arrange/dump_window.h"
#include "byte_view/byte_view_window.h"
#include "file_dialog/file_dialog.h"
#include "main_window/line_menu.h"
#include "main_window/main_window.h"
#include "platform/remembered_settings.h"
#include "platform/twips.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/fake_clock.h"
#include "tests/support/port_double.h"
#include "tests/support/recording_notifier.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The program on a port double, keeping its settings in a folder of the
// test's own.
struct Fixture {
    // The folder is declared ahead of the store, so its path exists when the store's file name is
    // built from it. Only the temporary folder itself is made here, not the subfolder in that
    // name.
    Fixture() : store(folder.filePath(QStringLiteral("korvela/korvela.conf"))) { }

    MainWindow &window() { return program.mainWindow(); }
    // Loads from the store anew on each call, so a test compares what was really written and not
    // what the program still has in memory.
    RememberedSettings kept() const { return store.load({}).values; }
    template <typename T> T *option(const char *name) { return control<T>(window(), name); }

    QTemporaryDir folder;
    SettingsStore store;
    PortDouble port;
    RecordingNotifier notifier;
    FakeClock clock;
    FakeTimer timer{clock};
    // Declared last: it is built after the objects passed to it and destroyed before them and
    // before the folder.
    Program program{port, notifier, clock, timer};
};

// Twips are 1/1440 inch, so at 96 dpi 15 of them make a pixel and 3360 by 5700 comes to 224 by
// 380. Taking the dpi from the dialog keeps the expected size right on other screens.
QRect designedFileDialog(const QWidget &dialog)
{
    return twipsRect({1140, 1515, 3360, 5700}, dialog.logicalDpiY());
}

} // namespace

// The settings of the last run go into the windows at the start, and what
// the windows hold goes back to the store when a setting is applied and when
// the program ends.
class TestRemembered : public QObject
{
    Q_OBJECT

private slots:
    void rememberedValuesGoIntoTheWindows();
    void keptWhenApplied_data();
    void keptWhenApplied();
    void windowsAsLeftAreKeptAtTheEnd();
    void whatNoWindowHoldsYetIsKept();
};

void TestRemembered::rememberedValuesGoIntoTheWindows()
{
    Fixture f;
    QVERIFY(QDir(f.folder.path()).mkpath(QStringLiteral("data")));
    RememberedSettings r;
    r.line = {{1200, 'O', 7, 2}, FlowControl::XonXoff};
    r.binaryMode = true;
    // Larger than designed: the main window and "binery data" grow.
    r.mainWindow = WindowPlace{QPoint(30, 40), f.window().size() + QSize(50, 60)};
    r.dumpWindow = WindowPlace{QPoint(300, 20), QSize(380, 420)};
    // An empty QSize stands for a place kept without a size.
    r.fileDialog = WindowPlace{QPoint(500, 60), QSize()};
    r.byteView = WindowPlace{QPoint(10, 300), QSize(500, 200)};
    r.dialogFolder = f.folder.filePath(QStringLiteral("data"));
    r.delay = QStringLiteral("20");
    r.recordFolder = f.folder.filePath(QStringLiteral("records"));
    f.program.keepSettings(f.store, r);
    QVERIFY(f.program.start());

    // The port opened with the remembered line, and the options show it.
    QVERIFY(f.port.portOpen());
    QCOMPARE(f.port.line(), r.line);
    // Any call recorded ahead of the open fails here.
    QCOMPARE(f.port.calls.first(), QStringLiteral("open"));
    for (const char *name : {mainForm::kBaud1200, mainForm::kDataBits7, mainForm::kStopBits2,
                             mainForm::kParityOdd, mainForm::kFlowXonXoff})
        QVERIFY2(f.option<QRadioButton>(name)->isChecked(), name);
    QVERIFY(f.option<QCheckBox>(mainForm::kBinaryModeBox)->isChecked());

    // Position and size are compared only once the window is exposed, since the window system may
    // settle them while showing it.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
    QCOMPARE(f.window().pos(), r.mainWindow->position);
    QCOMPARE(f.window().size(), r.mainWindow->size);

    QTest::mouseClick(f.option<QPushButton>(mainForm::kArrangeButton), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(&f.program.dumpWindow()));
    QCOMPARE(f.program.dumpWindow().pos(), r.dumpWindow->position);
    QCOMPARE(f.program.dumpWindow().size(), r.dumpWindow->size);

    // The file dialog at its place, at its designed size whatever was kept,
    // in the folder and with the delay it had.
    FileDialog &dialog = f.program.fileDialog();
    control<QAction>(f.window(), "pc21out")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.pos(), r.fileDialog->position);
    QCOMPARE(dialog.size(), designedFileDialog(dialog).size());
    QCOMPARE(dialog.folder(), r.dialogFolder);
    QCOMPARE(control<QLineEdit>(dialog, fileForm::kDelayField)->text(), r.delay);

    f.window().lineMenu().byteViewItem()->trigger();
    ByteViewWindow *byteView = f.program.byteViewWindow();
    // The window is fetched after its menu item was triggered, and the pointer is checked before
    // it is used.
    QVERIFY(byteView);
    QVERIFY(QTest::qWaitForWindowExposed(byteView));
    QCOMPARE(byteView->pos(), r.byteView->position);
    QCOMPARE(byteView->size(), r.byteView->size);

    // Unlike "data", the folder "records" was never made, so the remembered path has to come back
    // even though nothing exists there.
    QCOMPARE(f.program.recordCommand().startFolder(), r.recordFolder);
}

// Each string is both the row's name and the key by which the test picks its action. They go
// through fromUtf8 because some hold Japanese captions.
void TestRemembered::keptWhenApplied_data()
{
    QTest::addColumn<QString>("how");
    for (const char *how : {"setting", "送信", "ＣＲ送信", "a port chosen", "終了", "the window closed"})
        QTest::newRow(how) << QString::fromUtf8(how);
}

void TestRemembered::keptWhenApplied()
{
    QFETCH(QString, how);
    Fixture f;
    f.program.keepSettings(f.store, RememberedSettings());
    QVERIFY(f.program.start());
    f.option<QRadioButton>(mainForm::kBaud4800)->click();
    f.option<QRadioButton>(mainForm::kStopBits2)->click();
    f.option<QRadioButton>(mainForm::kFlowRtsCts)->click();
    f.option<QCheckBox>(mainForm::kBinaryModeBox)->click();
    // Ticked is not applied yet.
    QCOMPARE(f.kept().line, LineState());

    // The device expected in the store unless the row chooses another port.
    QString device = QStringLiteral("/dev/double");
    if (how == u"setting")
        f.option<QPushButton>(mainForm::kSettingButton)->click();
    else if (how == u"送信")
        f.option<QPushButton>(mainForm::kSendButton)->click();
    else if (how == u"ＣＲ送信")
        f.option<QPushButton>(mainForm::kSendCrButton)->click();
    else if (how == u"a port chosen")
        f.window().choosePort(device = QStringLiteral("/dev/ttyUSB3"));
    else if (how == u"終了")
        f.option<QPushButton>(mainForm::kExitButton)->click();
    else
        f.window().close();

    // Read without waiting for events, so the settings must be written by the time the click or
    // close returns.
    const RememberedSettings kept = f.kept();
    // Speed, stop bits and flow control were clicked; 'N' and 8 are the values left untouched.
    QCOMPARE(kept.line, (LineState{{4800, 'N', 8, 2}, FlowControl::RtsCts}));
    QVERIFY(kept.binaryMode);
    QCOMPARE(kept.device, device);
    QVERIFY(kept.mainWindow);
    QCOMPARE(kept.mainWindow->position, f.window().pos());
}

void TestRemembered::windowsAsLeftAreKeptAtTheEnd()
{
    Fixture f;
    QVERIFY(QDir(f.folder.path()).mkpath(QStringLiteral("sub")));
    f.program.keepSettings(f.store, RememberedSettings());
    QVERIFY(f.program.start());
    QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
    // Moved only after it is exposed, so that showing the window cannot undo the new position.
    f.window().move(20, 10);
    f.window().resize(f.window().size() + QSize(40, 30));

    f.program.dumpWindow().showArranged(QString());
    f.program.dumpWindow().move(350, 30);
    f.program.dumpWindow().resize(400, 300);

    FileDialog &dialog = f.program.fileDialog();
    control<QAction>(f.window(), "pc21out")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.move(420, 50);
    dialog.setFolder(f.folder.filePath(QStringLiteral("sub")));
    control<QLineEdit>(dialog, fileForm::kDelayField)->setText(QStringLiteral("15"));
    // Closed before the main window: the place, folder and delay of a dialog no longer on screen
    // must still reach the store.
    dialog.close();

    // Closing the main window ends the run and writes the settings, so the store is read only
    // after it.
    f.window().close();
    const RememberedSettings kept = f.kept();
    QCOMPARE(kept.mainWindow, (WindowPlace{QPoint(20, 10), f.window().size()}));
    QCOMPARE(kept.dumpWindow, (WindowPlace{QPoint(350, 30), QSize(400, 300)}));
    // Its place only: the dialog opens at its designed size.
    QCOMPARE(kept.fileDialog, (WindowPlace{QPoint(420, 50), QSize()}));
    QCOMPARE(kept.dialogFolder, f.folder.filePath(QStringLiteral("sub")));
    QCOMPARE(kept.delay, QStringLiteral("15"));
    // Never opened in this run, and none kept before.
    QCOMPARE(kept.byteView, std::nullopt);
}

// A run that never opens the file dialog or the window "受信データ" keeps
// what the run before left of them.
void TestRemembered::whatNoWindowHoldsYetIsKept()
{
    Fixture f;
    RememberedSettings r;
    r.byteView = WindowPlace{QPoint(10, 300), QSize(500, 200)};
    r.dialogFolder = QStringLiteral("/var/tmp");
    // A full-width digit: the delay must be kept as the text it was, since turning it into a
    // number and back would give "3" and fail the comparison.
    r.delay = QStringLiteral("３");
    r.recordFolder = QStringLiteral("/tmp");
    f.program.keepSettings(f.store, r);
    QVERIFY(f.program.start());
    f.window().close();
    const RememberedSettings kept = f.kept();
    QCOMPARE(kept.byteView, r.byteView);
    QCOMPARE(kept.dialogFolder, r.dialogFolder);
    QCOMPARE(kept.delay, r.delay);
    QCOMPARE(kept.recordFolder, r.recordFolder);
}

// Supplies main() with the QApplication the windows need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRemembered)
#include "tst_remembered.moc"
