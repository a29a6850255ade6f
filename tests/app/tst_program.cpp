#include "app/program.h"
#include "arrange/dump_window.h"
#include "file_dialog/file_dialog.h"
#include "main_window/line_menu.h"
#include "main_window/main_window.h"
#include "platform/twips.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/fake_clock.h"
#include "tests/support/files.h"
#include "tests/support/port_double.h"
#include "tests/support/recording_notifier.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// The windows as the program wires them: the arrange button fills the one
// "binery data" window, the menu command opens the one file dialog, an
// upload holds the main window's commands and its word of a loss.
class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void arrangeFillsTheOneDumpWindow();
    void menuCommandOpensTheOneFileDialog();
    void fileDialogStaysAboveTheMainWindow();
    void uploadHoldsTheMainWindow();
};

void TestProgram::arrangeFillsTheOneDumpWindow()
{
    PortDouble port;
    RecordingNotifier notifier;
    FakeClock clock;
    FakeTimer timer{clock};
    Program program(port, notifier, clock, timer);
    program.start();
    QVERIFY(port.portOpen());

    const QString dump = QStringLiteral("01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,10,\r\n11,");
    program.mainWindow().setTextAreaText(dump);
    auto *arrange = program.mainWindow().findChild<QPushButton *>(mainForm::kArrangeButton);
    QTest::mouseClick(arrange, Qt::LeftButton);
    QVERIFY(program.dumpWindow().isVisible());
    QCOMPARE(program.dumpWindow().textBox()->toPlainText(),
             QStringLiteral("01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,10,  :88\n\n11,"));
    QCOMPARE(program.mainWindow().textAreaText(), dump);

    program.mainWindow().setTextAreaText(QStringLiteral("FF,"));
    QTest::mouseClick(arrange, Qt::LeftButton);
    QCOMPARE(program.dumpWindow().textBox()->toPlainText(), QStringLiteral("FF,"));
    int form2s = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        form2s += w->objectName() == QLatin1String("Form2");
    QCOMPARE(form2s, 1);
}

void TestProgram::menuCommandOpensTheOneFileDialog()
{
    PortDouble port;
    RecordingNotifier notifier;
    FakeClock clock;
    FakeTimer timer{clock};
    Program program(port, notifier, clock, timer);
    program.start();
    QAction *menu = program.mainWindow().findChild<QAction *>(QStringLiteral("pc21out"));
    menu->trigger();
    QVERIFY(program.fileDialog().isVisible());
    menu->trigger();
    int form3s = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        form3s += w->objectName() == QLatin1String("Form3") && w->isVisible();
    QCOMPARE(form3s, 1);
}

void TestProgram::fileDialogStaysAboveTheMainWindow()
{
    PortDouble port;
    RecordingNotifier notifier;
    FakeClock clock;
    FakeTimer timer{clock};
    Program program(port, notifier, clock, timer);
    program.start();
    FileDialog &dialog = program.fileDialog();
    const QRect designed = twipsRect({1140, 1515, 3360, 5700}, dialog.logicalDpiY());
    QAction *menu = program.mainWindow().findChild<QAction *>(QStringLiteral("pc21out"));
    // Opened again after a close, it is still held above the main window.
    for (int opening = 0; opening < 2; ++opening) {
        menu->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.windowHandle()->transientParent());
        QCOMPARE(dialog.windowHandle()->transientParent(), program.mainWindow().windowHandle());
        // At its designed place, its frame where the design puts the window.
        QCOMPARE(dialog.frameGeometry().topLeft(), designed.topLeft());
        QCOMPARE(dialog.size(), designed.size());
        dialog.close();
        QVERIFY(!dialog.isVisible());
    }
    // Neither window owns the other: the program owns both.
    QVERIFY(!dialog.parent());
}

void TestProgram::uploadHoldsTheMainWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    put(dir.filePath(QStringLiteral("up.txt")), "abcde");
    PortDouble port;
    RecordingNotifier notifier;
    FakeClock clock;
    FakeTimer timer{clock};
    Program program(port, notifier, clock, timer);
    program.start();
    QVERIFY(port.portOpen());
    MainWindow &window = program.mainWindow();
    QAction *fileCommand = window.findChild<QAction *>(QStringLiteral("pc21out"));
    QAction *lineMenu = window.lineMenu().menuAction();
    auto *send = window.findChild<QPushButton *>(mainForm::kSendButton);
    auto *sendCr = window.findChild<QPushButton *>(mainForm::kSendCrButton);
    fileCommand->trigger();
    FileDialog &dialog = program.fileDialog();
    dialog.setFolder(dir.path());
    auto *files = control<QListWidget>(dialog, "File1");
    const QList<QListWidgetItem *> found = files->findItems(QStringLiteral("up.txt"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    files->setCurrentItem(found.first());
    control<QLineEdit>(dialog, "Text2")->setText(QStringLiteral("1"));

    // The upload has the line to itself: the main window's file command, its
    // menu "回線" and its sends are off while it runs, and a send that
    // reaches the window anyway sends nothing.
    control<QPushButton>(dialog, "Command3")->click();
    QVERIFY(dialog.upload().isRunning());
    QVERIFY(!fileCommand->isEnabled() && !lineMenu->isEnabled());
    QVERIFY(!send->isEnabled() && !sendCr->isEnabled());
    // Each says why.
    QCOMPARE(fileCommand->toolTip(), QStringLiteral("ファイルの転送中です。"));
    QCOMPARE(send->toolTip(), QStringLiteral("ファイルの転送中です。"));
    QCOMPARE(sendCr->toolTip(), QStringLiteral("ファイルの転送中です。"));
    QCOMPARE(lineMenu->toolTip(), QStringLiteral("ファイルの転送中は使えません。"));
    window.setTextAreaText(QStringLiteral("x"));
    QMetaObject::invokeMethod(send, "click");
    QCOMPARE(port.outputs, QList<QByteArray>{"a"});

    // The line is lost in the pause after the second byte.
    while (dialog.upload().isRunning() && timer.pending()) {
        if (port.outputs.size() == 2) {
            port.loseLine(QStringLiteral("Input/output error"));
            break;
        }
        timer.fire();
    }
    QVERIFY(!dialog.upload().isRunning());
    QCOMPARE(port.outputs.size(), 2);
    QVERIFY(fileCommand->isEnabled() && lineMenu->isEnabled());
    QVERIFY(send->isEnabled() && sendCr->isEnabled());
    QCOMPARE(send->toolTip(), QString());
    // The upload's one message tells of the loss; the main window only shows
    // it in its status bar.
    QCOMPARE(notifier.texts.size(), 1);
    QVERIFY2(notifier.texts.first().contains(QStringLiteral("Input/output error")) &&
                 notifier.texts.first().contains(QStringLiteral("2 バイト送信済み")),
             qPrintable(notifier.texts.first()));
    QCOMPARE(notifier.notices, QStringList());

    // With no upload running the main window tells of a loss itself.
    QVERIFY(port.setPortOpen(true));
    port.loseLine(QStringLiteral("gone"));
    QCOMPARE(notifier.notices.size(), 1);
    QCOMPARE(notifier.texts.size(), 1);
}

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
