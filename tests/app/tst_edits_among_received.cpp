// The operator's edits among received text, as the program runs them on a
// real line: what "送信" sends, what "保存" writes, what a copy of the whole
// area holds and what a screen reader hears are each the text the area
// shows, and no undo takes received text back.

#include "app/program.h"
#include "file_dialog/file_dialog.h"
#include "main_window/main_window.h"
#include "main_window/receive_view.h"
#include "platform/clock.h"
#include "platform/qt_serial_port.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_notifier.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

namespace {

// Drives the program's text area with key presses on a pseudo-terminal line and checks that
// everything leaving the area matches what it shows. Each entry of kCases is a list of steps plus
// the text expected afterwards, and each runs on an OnALine of its own, so no history or text
// carries over between rows. After the steps, areaGivesWhatItShows compares the area, the
// clipboard, the accessible text, the bytes sent and a saved file with that one expectation. The
// process's current folder is shared: initTestCase must have moved it to the temporary folder
// before a case loads or saves a file.
struct OnALine {
    OnALine() : port(pty.devicePath()) { program.start(); }

    QPlainTextEdit *area() { return control<QPlainTextEdit>(program.mainWindow(), mainForm::kTextArea); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(area(), key, modifiers);
    }
    void type(const QString &text) { QTest::keyClicks(area(), text); }
    void paste(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        key(Qt::Key_V, Qt::ControlModifier);
    }
    // Loads a file of `bytes` through the file dialog's "入力".
    bool load(const QByteArray &bytes)
    {
        // The relative name resolves in the current folder, and fileName() gives it back without a
        // path, so it can be matched against the dialog's list.
        QFile file(QStringLiteral("loaded.txt"));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        // Closing flushes the buffered bytes to disk before the dialog lists and reads the file.
        file.close();
        control<QAction>(program.mainWindow(), "pc21out")->trigger();
        FileDialog &dialog = program.fileDialog();
        auto *files = control<QListWidget>(dialog, fileForm::kFileList);
        const QList<QListWidgetItem *> found = files->findItems(file.fileName(), Qt::MatchExactly);
        if (found.size() != 1)
            return false;
        files->setCurrentItem(found.first());
        QTest::mouseClick(control<QPushButton>(dialog, fileForm::kLoadTextButton), Qt::LeftButton);
        return !dialog.isVisible();
    }
    // Sends from the far end and waits until the area shows all of it.
    bool receive(const QByteArray &bytes, qsizetype grows)
    {
        // Taken before the write, so that text already in the area doesn't count towards the
        // growth. A line break counts as two characters: "one\r\n" grows the area by 5.
        const qsizetype before = program.mainWindow().textAreaText().size();
        if (!pty.write(bytes))
            return false;
        return QTest::qWaitFor([&] { return program.mainWindow().textAreaText().size() >= before + grows; },
                               5000);
    }

    // Members are built in this order and destroyed in reverse. The port needs the pty's path and
    // the program needs the four objects above it, so program has to stay last.
    PtyPair pty;
    QtSerialPort port;
    RecordingNotifier notifier;
    SteadyClock clock;
    SteadyTimer timer;
    Program program{port, notifier, clock, timer};
};

QByteArray repeated(char c, int n)
{
    // QByteArray takes the count first. Swapped arguments would still compile, as char and int
    // convert to each other.
    return QByteArray(n, c);
}

struct Case {
    const char *name;
    std::function<bool(OnALine &)> steps;
    QByteArray shows; // what the area shows, with CR LF at each line break
};

const Case kCases[] = {
    {"undo never takes received text back",
     [](OnALine &f) {
         if (!f.receive("one\r\n", 5) || !f.receive("two\r\n", 5))
             return false;
         // The x goes in at offset 10, after both lines, and is undone. "three" then arrives at
         // that same offset, so the redo has to put x in front of it.
         f.key(Qt::Key_End, Qt::ControlModifier);
         f.type("x");
         f.key(Qt::Key_Z, Qt::ControlModifier);
         if (!f.receive("three\r\n", 7))
             return false;
         // Redo puts the operator's x back where it was typed.
         f.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
         return true;
     },
     "one\r\ntwo\r\nxthree\r\n"},
    {"a copy of a long line holds no break",
     [](OnALine &f) {
         if (!f.receive(repeated('a', 5000), 5000))
             return false;
         f.key(Qt::Key_A, Qt::ControlModifier);
         f.key(Qt::Key_C, Qt::ControlModifier);
         // The first paste replaces the text, which is still selected, and the second appends to
         // it: 2 × 5000 characters. A break picked up by the copy would show in the result.
         f.key(Qt::Key_V, Qt::ControlModifier);
         f.key(Qt::Key_V, Qt::ControlModifier);
         return true;
     },
     repeated('a', 10000)},
    {"Enter over a selection is a break",
     [](OnALine &f) {
         if (!f.receive(repeated('x', 2500), 2500))
             return false;
         f.key(Qt::Key_A, Qt::ControlModifier);
         f.key(Qt::Key_Return);
         f.type("def");
         return true;
     },
     "\r\ndef"},
    {"a break at the start of a shortened line stays",
     [](OnALine &f) {
         constexpr qsizetype kLine = ReceiveView::kMaxParagraph + 976;
         if (!f.receive(repeated('y', kLine), kLine))
             return false;
         f.key(Qt::Key_Home, Qt::ControlModifier);
         // One press is spent on the continuation, so kMaxParagraph + 475 characters are selected
         // and 976 - 475 = 501 remain.
         f.key(Qt::Key_Right, Qt::ShiftModifier, int(ReceiveView::kMaxParagraph) + 476);
         f.key(Qt::Key_Delete);
         // The presses cross the one place where the line continues, which
         // is no character.
         f.key(Qt::Key_Home, Qt::ControlModifier);
         f.key(Qt::Key_Return);
         return true;
     },
     "\r\n" + repeated('y', 501)},
    {"Enter after emptying a text whose first line is empty",
     [](OnALine &f) {
         if (!f.receive("\r\n" + repeated('z', 2000), 2002))
             return false;
         f.key(Qt::Key_A, Qt::ControlModifier);
         f.key(Qt::Key_Backspace);
         f.key(Qt::Key_Return);
         f.type("w");
         return true;
     },
     "\r\nw"},
    {"Backspace at a continuation takes a character",
     [](OnALine &f) {
         if (!f.receive(repeated('b', 1024) + "c", 1025))
             return false;
         f.key(Qt::Key_End, Qt::ControlModifier);
         // Puts the cursor between the last b and the c. Both Backspaces must then take a b each,
         // 1024 - 2 = 1022; a press spent on the continuation would leave 1023.
         f.key(Qt::Key_Left);
         f.key(Qt::Key_Backspace);
         f.key(Qt::Key_Backspace);
         return true;
     },
     repeated('b', 1022) + "c"},
    {"a no-break space typed or pasted is a space",
     [](OnALine &f) {
         f.type(QStringLiteral("a\u00a0b"));
         f.paste(QStringLiteral("\u00a0c\u00a0"));
         return true;
     },
     "a b c "},
    {"an edit after an undo ends the redo",
     [](OnALine &f) {
         if (!f.receive("one\r\n", 5))
             return false;
         f.key(Qt::Key_Home, Qt::ControlModifier);
         f.type("ab");
         f.key(Qt::Key_Z, Qt::ControlModifier);
         // This edit replaces the undone "ab" in the history, so the first undo below takes back
         // only the x.
         f.type("x");
         // The second undo has nothing left: "ab" was undone already.
         f.key(Qt::Key_Z, Qt::ControlModifier, 2);
         return true;
     },
     "one\r\n"},
    {"typing over a selection is a step of its own",
     [](OnALine &f) {
         if (!f.receive("one\r\n", 5))
             return false;
         f.key(Qt::Key_Home, Qt::ControlModifier);
         f.type("ab");
         // Selects the "o" of "one". The x then replaces it and the y follows, giving "abxyne"
         // before the undo.
         f.key(Qt::Key_Right, Qt::ShiftModifier);
         f.type("xy");
         // Takes back "xy" and gives back the "o" it replaced, not "ab".
         f.key(Qt::Key_Z, Qt::ControlModifier);
         return true;
     },
     "abone\r\n"},
    {"a loaded file ends the history",
     [](OnALine &f) {
         f.type("abc");
         if (!f.load("loaded\r\n"))
             return false;
         f.key(Qt::Key_Z, Qt::ControlModifier);
         return true;
     },
     "loaded\r\n"},
};

} // namespace

class TestEditsAmongReceived : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void areaGivesWhatItShows_data();
    void areaGivesWhatItShows();

private:
    QTemporaryDir m_dir;
    QString m_previousCurrent;
};

void TestEditsAmongReceived::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_previousCurrent = QDir::currentPath();
    // The file dialog starts in the program's current folder.
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

void TestEditsAmongReceived::cleanupTestCase()
{
    // Leaves the temporary folder before m_dir's destructor removes it.
    QDir::setCurrent(m_previousCurrent);
}

void TestEditsAmongReceived::areaGivesWhatItShows_data()
{
    QTest::addColumn<int>("row");
    // Only the index goes through the data table, so Case needs no registration as a metatype. The
    // index also names the saved file.
    for (int row = 0; row < int(std::size(kCases)); ++row)
        QTest::newRow(kCases[row].name) << row;
}

void TestEditsAmongReceived::areaGivesWhatItShows()
{
    QFETCH(int, row);
    const Case &c = kCases[row];
    OnALine f;
    QVERIFY(f.pty.isValid() && f.port.portOpen());
    f.area()->setFocus();
    QVERIFY(c.steps(f));
    const QString shows = QString::fromLatin1(c.shows);
    QCOMPARE(f.program.mainWindow().textAreaText(), shows);

    // A copy of the whole area holds the text, a break where one shows.
    QString withLf = shows;
    // The area's text has CR LF at a break, while the clipboard and the accessible text have a
    // single LF. "\r\ndef" is therefore compared as "\ndef", with a character count of 4.
    withLf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    f.key(Qt::Key_A, Qt::ControlModifier);
    f.key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), withLf);

    // A screen reader hears the same.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(f.area());
    QVERIFY(accessible && accessible->textInterface());
    QCOMPARE(accessible->text(QAccessible::Value), withLf);
    QCOMPARE(accessible->textInterface()->characterCount(), withLf.size());

    // "送信" sends it.
    f.pty.readAvailable();
    QTest::mouseClick(control<QPushButton>(f.program.mainWindow(), mainForm::kSendButton), Qt::LeftButton);
    // The line carries CR LF, so the bytes are compared with the expectation as it stands, not
    // with withLf.
    QCOMPARE(f.pty.read(c.shows.size(), 3s), c.shows);

    // "保存" writes it.
    control<QAction>(f.program.mainWindow(), "pc21out")->trigger();
    FileDialog &dialog = f.program.fileDialog();
    QVERIFY(dialog.isVisible());
    // All rows save into the same folder; the row number keeps a file from an earlier row from
    // being taken for this one's.
    const QString name = QStringLiteral("area%1.txt").arg(row);
    control<QLineEdit>(dialog, fileForm::kNameField)->setText(name);
    QTest::mouseClick(control<QPushButton>(dialog, fileForm::kSaveTextButton), Qt::LeftButton);
    QTRY_VERIFY(!dialog.isVisible());
    QFile saved(m_dir.filePath(name));
    // Opened without the Text flag, so CR LF isn't translated and the comparison is byte for byte.
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), c.shows);
}

// The class has Q_OBJECT in a .cpp file, so moc's output is included below, after the declaration
// it needs.
QTEST_MAIN(TestEditsAmongReceived)
#include "tst_edits_among_received.moc"
