// Edits through the text area's accessible interface, as voice input, an
// on-screen keyboard or a screen reader's edit commands make them through the
// accessibility bus, among text received on a real line: each is one step of
// the operator's undo, the continued lines and the received text stay as
// they read, and "送信" sends what the edits left.

#include "app/program.h"
#include "main_window/line_break_joiner.h"
#include "main_window/main_window.h"
#include "main_window/text_area.h"
#include "platform/clock.h"
#include "platform/qt_serial_port.h"
#include "tests/support/controls.h"
#include "tests/support/designer_names.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_notifier.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

struct OnALine {
    OnALine() : port(pty.devicePath()) { program.start(); }

    TextArea *area() { return control<TextArea>(program.mainWindow(), mainForm::kTextArea); }
    QAccessibleInterface *accessible() { return QAccessible::queryAccessibleInterface(area()); }
    QAccessibleEditableTextInterface *editable() { return accessible()->editableTextInterface(); }
    int length() { return accessible()->textInterface()->characterCount(); }
    QString reads() { return accessible()->text(QAccessible::Value); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(area(), key, modifiers);
    }
    void undo(int times) { key(Qt::Key_Z, Qt::ControlModifier, times); }
    void redo(int times) { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, times); }
    // Sends from the far end and waits until the area shows all of it.
    bool receive(const QByteArray &bytes)
    {
        const qsizetype before = program.mainWindow().textAreaText().size();
        if (!pty.write(bytes))
            return false;
        return QTest::qWaitFor(
            [&] { return program.mainWindow().textAreaText().size() >= before + bytes.size(); }, 5000);
    }

    PtyPair pty;
    QtSerialPort port;
    RecordingNotifier notifier;
    SteadyClock clock;
    SteadyTimer timer;
    Program program{port, notifier, clock, timer};
};

// What the area reads as after receiving `bytes` (ASCII).
QString readAs(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// One line longer than a paragraph holds: the area continues it at text
// position 1024, where no character stands.
const QByteArray kLongLine = QByteArray(1024, 'a') + QByteArray(8, 'b');
// Short lines, whose breaks are line separators within one paragraph.
const QByteArray kShortLines = "one\r\ntwo\r\n";
// Sixteen lines: the sixteenth break, at text position 47, ends a paragraph.
const QByteArray kSixteenLines = QByteArray("ab\r\n").repeated(15) + "cd\r\nef";

enum class Op { Insert, Delete, Replace, SetValue };

void apply(OnALine &f, Op op, int from, int to, const QString &text)
{
    switch (op) {
    case Op::Insert:
        f.editable()->insertText(from, text);
        break;
    case Op::Delete:
        f.editable()->deleteText(from, to);
        break;
    case Op::Replace:
        f.editable()->replaceText(from, to, text);
        break;
    case Op::SetValue:
        f.accessible()->setText(QAccessible::Value, text);
        break;
    }
}

struct Case {
    const char *name;
    QByteArray received;
    const char *typed; // typed with keys at the end before the edit
    Op op;
    int from;
    int to; // -1: the end of the text
    const char *text;
};

const Case kCases[] = {
    {"insert where a line continues", kLongLine, "", Op::Insert, 1024, 1024, "XY"},
    {"a break put in where a line continues", kLongLine, "", Op::Insert, 1024, 1024, "\n"},
    {"delete across a continuation", kLongLine, "", Op::Delete, 1022, 1026, ""},
    {"replace across a continuation with two lines", kLongLine, "", Op::Replace, 1020, 1028, "Z\nW"},
    {"delete the first paragraph of a continued line", kLongLine, "", Op::Delete, 0, 1024, ""},
    {"delete to the end given as -1", kLongLine, "", Op::Delete, 1020, -1, ""},
    {"delete a line break", kShortLines, "", Op::Delete, 3, 4, ""},
    {"replace across a line break", kShortLines, "", Op::Replace, 2, 5, "X"},
    {"insert two lines at a line's start", kShortLines, "", Op::Insert, 4, 4, "p\nq"},
    {"replace across a paragraph end", kSixteenLines, "", Op::Replace, 46, 49, "-"},
    {"insert after typing is a step of its own", kShortLines, "xyz", Op::Insert, 11, 11, "Q"},
    {"replace across typed and received text", kShortLines, "xyz", Op::Replace, 6, 9, "R"},
    {"set the value", kLongLine, "", Op::SetValue, 0, -1, "new\ntext"},
};

} // namespace

class TestAccessibleEdits : public QObject
{
    Q_OBJECT

private slots:
    void editsAreTheOperators_data();
    void editsAreTheOperators();
    void refused_data();
    void refused();
    void insertStopsAtNul();
};

void TestAccessibleEdits::editsAreTheOperators_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(std::size(kCases)); ++row)
        QTest::newRow(kCases[row].name) << row;
}

void TestAccessibleEdits::editsAreTheOperators()
{
    QFETCH(int, row);
    const Case &c = kCases[row];
    OnALine f;
    QVERIFY(f.pty.isValid() && f.port.portOpen());
    QVERIFY(f.accessible() && f.editable());
    QVERIFY(f.receive(c.received));
    const QString received = readAs(c.received);
    QCOMPARE(f.reads(), received);
    f.area()->setFocus();
    f.key(Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(f.area(), QString::fromLatin1(c.typed));
    const QString before = received + QString::fromLatin1(c.typed);
    QCOMPARE(f.reads(), before);

    // What the area reads as afterwards, by the text it read as before.
    const QString text = QString::fromLatin1(c.text);
    const int from = c.op == Op::SetValue ? 0 : c.from;
    const int to = c.op == Op::Insert ? from : c.to == -1 ? int(before.size()) : c.to;
    const QString expected = QString(before).replace(from, to - from, text);

    apply(f, c.op, c.from, c.to, text);
    QCOMPARE(f.reads(), expected);
    QCOMPARE(f.length(), expected.size());
    QCOMPARE(f.program.mainWindow().textAreaText(), withCrLf(expected));
    QCOMPARE(f.accessible()->textInterface()->cursorPosition(), from + text.size());

    // A second edit at the end; each Ctrl+Z takes back one edit, and none
    // takes back received text.
    f.editable()->insertText(f.length(), QStringLiteral("!"));
    QCOMPARE(f.reads(), expected + u'!');
    f.undo(1);
    QCOMPARE(f.reads(), expected);
    f.undo(1);
    QCOMPARE(f.reads(), before);
    f.undo(2);
    QCOMPARE(f.reads(), received);
    f.redo(4);
    QCOMPARE(f.reads(), expected + u'!');

    // Text received afterwards goes in after it, and "送信" sends the whole.
    QVERIFY(f.receive("tail\r\n"));
    const QString shows = withCrLf(expected + QStringLiteral("!tail\n"));
    QCOMPARE(f.program.mainWindow().textAreaText(), shows);
    f.pty.readAvailable();
    QTest::mouseClick(control<QPushButton>(f.program.mainWindow(), mainForm::kSendButton), Qt::LeftButton);
    QCOMPARE(f.pty.read(shows.size(), 3s), shows.toLatin1());
}

void TestAccessibleEdits::refused_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("read-only: insert") << true << int(Op::Insert) << 0 << 0;
    QTest::newRow("read-only: delete") << true << int(Op::Delete) << 1020 << 1028;
    QTest::newRow("read-only: replace") << true << int(Op::Replace) << 0 << -1;
    QTest::newRow("read-only: set the value") << true << int(Op::SetValue) << 0 << 0;
    QTest::newRow("insert past the end") << false << int(Op::Insert) << 1033 << 1033;
    QTest::newRow("delete the wrong way round") << false << int(Op::Delete) << 1026 << 1022;
    QTest::newRow("replace from before the start") << false << int(Op::Replace) << -1 << 4;
    QTest::newRow("replace past the end") << false << int(Op::Replace) << 1030 << 1033;
}

void TestAccessibleEdits::refused()
{
    QFETCH(bool, readOnly);
    QFETCH(int, op);
    QFETCH(int, from);
    QFETCH(int, to);
    OnALine f;
    QVERIFY(f.pty.isValid() && f.port.portOpen());
    QVERIFY(f.receive(kLongLine));
    f.area()->setReadOnly(readOnly);
    QCOMPARE(bool(f.accessible()->state().readOnly), readOnly);
    QCOMPARE(bool(f.accessible()->state().editable), !readOnly);

    apply(f, Op(op), from, to, QStringLiteral("x"));
    QCOMPARE(f.reads(), readAs(kLongLine));
    QVERIFY(!f.area()->canUndo());
}

void TestAccessibleEdits::insertStopsAtNul()
{
    // Qt's bridge for the bus pads inserted text to the length the tool
    // gave, which tools count in bytes of UTF-8.
    OnALine f;
    QVERIFY(f.pty.isValid() && f.port.portOpen());
    QVERIFY(f.receive(kShortLines));
    f.editable()->insertText(4, QStringLiteral("日本") + QString(4, QChar::Null));
    QCOMPARE(f.reads(), QStringLiteral("one\n日本two\n"));
    f.undo(1);
    QCOMPARE(f.reads(), readAs(kShortLines));
}

QTEST_MAIN(TestAccessibleEdits)
#include "tst_accessible_edits.moc"
