// The text area among received text and the operator's real key presses:
// after every step, what the area gives back (its text with CR LF, a copy,
// the accessible text) equals a model of what the operator and the line did;
// undo takes back one or more of the operator's last edits and redo makes
// them again, received text staying as it came; a copy holds exactly the
// selection. The area's places of the document and of its text map as a walk
// over every paragraph maps them, and the paragraph at the cursor is laid out
// as the plain text layout lays it out.

#include "main_window/receive_view.h"
#include "main_window/text_area.h"
#include "tests/fuzz/fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A long run makes lines that the area continues in further paragraphs.
QString run(char16_t c, qsizetype n)
{
    return QString(n, QChar(c));
}

QString crLf(const QString &text)
{
    QString out = text;
    return out.replace(u'\n', QStringLiteral("\r\n"));
}

// What the line delivers, turned into the area's breaks as the program does:
// CR LF, CR and LF each one break, also when the CR ended the read before.
struct LineModel {
    bool afterCr = false;
    QString join(const QString &text)
    {
        QString out;
        for (const QChar c : text) {
            if (c == u'\n' && afterCr) {
                afterCr = false;
                continue;
            }
            afterCr = c == u'\r';
            out += c == u'\r' ? QChar(u'\n') : c;
        }
        return out;
    }
};

// The position in the area's text of a place in its document: a paragraph
// that continues the one before starts with nothing.
qsizetype logicalOf(const QTextDocument *document, int position)
{
    qsizetype skipped = 0;
    for (QTextBlock b = document->begin().next(); b.isValid() && b.position() <= position; b = b.next())
        skipped += TextArea::continues(b);
    return position - skipped;
}

// The area's mapping of places against a walk over every paragraph: a
// document position reads as itself less the continuations that start at or
// before it, and a text position maps back to the document position before
// the first continuation that starts at it or after it.
void checkPlaces(const TextArea *area, int step, const QString &action)
{
    const QTextDocument *document = area->document();
    const int count = document->characterCount();
    int skipped = 0;
    // Where each continuation starts, in the text.
    std::vector<int> starts;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        const int start = b.position();
        if (start > 0 && TextArea::continues(b)) {
            starts.push_back(start - 1 - skipped);
            ++skipped;
        }
        const int end = start + b.length() - 1;
        for (const int at : {start, std::min(start + 1, end), end})
            FUZZ_CHECK(area->textPosition(at) == at - skipped,
                       "after step %d (%s) document position %d reads as %d, a walk says %d", step,
                       qPrintable(action), at, area->textPosition(at), at - skipped);
    }
    FUZZ_CHECK(area->textLength() == count - 1 - skipped,
               "after step %d (%s) the text is %d long, a walk says %d", step, qPrintable(action),
               area->textLength(), count - 1 - skipped);
    for (const int at : {count, count + 3})
        FUZZ_CHECK(area->textPosition(at) == at - skipped,
                   "after step %d (%s) document position %d past the end reads as %d, a walk says %d", step,
                   qPrintable(action), at, area->textPosition(at), at - skipped);
    std::vector<int> texts = {0, count - 1 - skipped, count - skipped};
    for (const int start : starts)
        texts.insert(texts.end(), {start - 1, start, start + 1});
    for (const int at : texts) {
        if (at < 0)
            continue;
        const auto before = std::lower_bound(starts.begin(), starts.end(), at) - starts.begin();
        const int expected = std::min(at + int(before), count - 1);
        FUZZ_CHECK(area->documentPosition(at) == expected,
                   "after step %d (%s) text position %d maps to document position %d, a walk says %d", step,
                   qPrintable(action), at, area->documentPosition(at), expected);
    }
}

// One laid-out line as the view draws it.
struct Line {
    int start;
    int length;
    qreal y;
    qreal height;
    qreal width;
    bool operator==(const Line &) const = default;
};

std::vector<Line> linesOf(const QTextBlock &block)
{
    std::vector<Line> lines;
    const QTextLayout *layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        lines.push_back({line.textStart(), line.textLength(), line.y(), line.height(), line.width()});
    }
    return lines;
}

// The paragraph at the cursor, laid out as the area left it, against the
// plain text layout's own layout of it.
void checkLayout(TextArea *area, int step, const QString &action)
{
    QTextBlock block = area->textCursor().block();
    if (block.layout()->lineCount() == 0)
        return;
    const std::vector<Line> kept = linesOf(block);
    const int keptCount = block.lineCount();
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(area->document()->documentLayout());
    FUZZ_CHECK(layout, "the area's document has no plain text layout%s", "");
    block.clearLayout();
    layout->ensureBlockLayout(block);
    FUZZ_CHECK(linesOf(block) == kept && block.lineCount() == keptCount,
               "after step %d (%s) the paragraph at the cursor has %d lines (%zu laid out), the plain text "
               "layout gives %d (%zu)",
               step, qPrintable(action), keptCount, kept.size(), block.lineCount(), linesOf(block).size());
}

// Typing, as a keyboard or an input method delivers each character.
void type(QWidget *area, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(area, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(area, &release);
    }
}

// Where two texts part, with a little of each from there, for the report.
QByteArray parting(const QString &a, const QString &b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const qsizetype from = std::max<qsizetype>(0, i - 8);
    return "at " + QByteArray::number(i) + " of " + QByteArray::number(a.size()) + " and " +
        QByteArray::number(b.size()) + ":\n" + unitsOf(a.mid(from, 24)) + "\n" + unitsOf(b.mid(from, 24));
}

// The area in a window beside another control, which Tab moves the focus
// to.
struct Fixture {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TextArea *area = new TextArea(window.get());
    QPushButton *next = new QPushButton(QStringLiteral("next"), window.get());
    std::unique_ptr<ReceiveView> view = std::make_unique<ReceiveView>(area);
    Fixture()
    {
        area->setGeometry(0, 0, 280, 300);
        next->setGeometry(0, 300, 280, 30);
        window->resize(280, 330);
        window->show();
        area->setFocus();
    }
};

QString receivedPiece(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return QStringLiteral("one\r\n");
    case 1:
        return QStringLiteral("\r");
    case 2:
        return QStringLiteral("\n");
    case 3:
        return run(u'y', 1 + 16 * input.ConsumeIntegralInRange(0, 200));
    case 4:
        return QStringLiteral("c");
    case 5:
        return QStringLiteral("あ\r\n") + run(u'z', 1020 + input.ConsumeIntegralInRange(0, 10));
    case 6:
        return run(u'x', ReceiveView::kMaxParagraph);
    default:
        return QStringLiteral("\r\n\r\n");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_text_area";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    Fixture f;
    TextArea *area = f.area;
    QTextDocument *document = area->document();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("p\nq"));

    QString model;
    LineModel line;
    // The operator's edits since the program last replaced the whole text,
    // and how many of them stand.
    struct Step {
        qsizetype at;
        QString removed;
        QString inserted;
    };
    QList<Step> steps;
    qsizetype done = 0;
    auto replaced = [&] {
        steps.clear();
        done = 0;
    };
    auto edit = [&](qsizetype at, qsizetype count, const QString &with) {
        const Step step{at, model.mid(at, count), with};
        if (step.removed.isEmpty() && with.isEmpty())
            return;
        model = model.left(at) + with + model.mid(at + count);
        steps.resize(done);
        steps << step;
        done = steps.size();
    };

    // KORVELA_FUZZ_TRACE=1 prints each step, for reading a failing input.
    static const bool trace = qEnvironmentVariableIsSet("KORVELA_FUZZ_TRACE");
    for (int step = 0; step < 40 && input.remaining_bytes() > 0; ++step) {
        const QTextCursor cursor = area->textCursor();
        const qsizetype from = logicalOf(document, cursor.selectionStart());
        const qsizetype to = logicalOf(document, cursor.selectionEnd());
        const QString selected = model.mid(from, to - from);
        // The cursor follows the document's changes: what it held is read now.
        const bool hasSelection = cursor.hasSelection();
        auto replaceSelection = [&](const QString &with) { edit(from, to - from, with); };
        QString action;

        switch (input.ConsumeIntegralInRange(0, 24)) {
        case 0: {
            const QString piece = receivedPiece(input);
            action = QStringLiteral("receive %1").arg(piece.size());
            f.view->append(piece);
            (void)f.view->text();
            model += line.join(piece);
            break;
        }
        case 1: {
            action = QStringLiteral("load");
            const QString text = QStringLiteral("\r\n") + run(u'L', 1500) + QStringLiteral("\nM");
            f.view->setText(text);
            LineModel fresh;
            model = fresh.join(text);
            line = LineModel();
            replaced();
            break;
        }
        case 2:
            action = QStringLiteral("type");
            type(area, QStringLiteral("x"));
            replaceSelection(QStringLiteral("x"));
            break;
        case 3:
            action = QStringLiteral("type あ");
            type(area, QStringLiteral("あ"));
            replaceSelection(QStringLiteral("あ"));
            break;
        case 4:
            action = QStringLiteral("Enter");
            QTest::keyClick(area, Qt::Key_Return);
            replaceSelection(QStringLiteral("\n"));
            break;
        case 5:
            action = QStringLiteral("Backspace");
            QTest::keyClick(area, Qt::Key_Backspace);
            if (hasSelection)
                replaceSelection({});
            else if (from > 0)
                edit(from - 1, 1, {});
            break;
        case 6:
            action = QStringLiteral("Delete");
            QTest::keyClick(area, Qt::Key_Delete);
            if (hasSelection)
                replaceSelection({});
            else if (from < model.size())
                edit(from, 1, {});
            break;
        case 7:
        case 8: {
            static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,    Qt::Key_Down,
                                           Qt::Key_Home, Qt::Key_End,   Qt::Key_PageUp};
            const Qt::Key key = keys[input.ConsumeIntegralInRange(0, 6)];
            const auto modifiers = input.ConsumeBool() ? Qt::ShiftModifier : Qt::NoModifier;
            action = QStringLiteral("move %1").arg(int(key));
            QTest::keyClick(area, key, modifiers);
            break;
        }
        case 9:
            action = QStringLiteral("Ctrl+Home/End");
            QTest::keyClick(area, input.ConsumeBool() ? Qt::Key_Home : Qt::Key_End,
                            Qt::ControlModifier | (input.ConsumeBool() ? Qt::ShiftModifier : Qt::NoModifier));
            break;
        case 10: {
            // A click or a drag of the mouse, anywhere in the document.
            const int count = document->characterCount();
            QTextCursor placed(document);
            placed.setPosition(input.ConsumeIntegralInRange(0, count - 1));
            if (input.ConsumeBool())
                placed.setPosition(input.ConsumeIntegralInRange(0, count - 1), QTextCursor::KeepAnchor);
            area->setTextCursor(placed);
            action = QStringLiteral("place %1 %2").arg(placed.anchor()).arg(placed.position());
            break;
        }
        case 11:
            action = QStringLiteral("Ctrl+A");
            QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
            break;
        case 12:
            action = QStringLiteral("copy");
            clipboard->clear();
            QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
            if (hasSelection)
                FUZZ_CHECK(clipboard->text() == selected, "copy gave, and the selection holds, %s",
                           parting(clipboard->text(), selected).constData());
            break;
        case 13:
            action = QStringLiteral("cut");
            clipboard->clear();
            QTest::keyClick(area, Qt::Key_X, Qt::ControlModifier);
            if (hasSelection) {
                FUZZ_CHECK(clipboard->text() == selected, "cut gave, and the selection held, %s",
                           parting(clipboard->text(), selected).constData());
                replaceSelection({});
            }
            break;
        case 14: {
            action = QStringLiteral("paste");
            const QString pasted = clipboard->text();
            QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
            if (!pasted.isEmpty())
                replaceSelection(pasted);
            break;
        }
        case 15: {
            static const QString texts[] = {QStringLiteral("p\nq"), QStringLiteral("\n"),
                                            run(u'w', 1100) + QStringLiteral("\nv"), QStringLiteral("u")};
            action = QStringLiteral("clipboard");
            clipboard->setText(texts[input.ConsumeIntegralInRange(0, 3)]);
            break;
        }
        case 16:
        case 17:
        case 18: {
            // Undo, or redo, until the text changes: an edit that changed
            // nothing of the text is a step of its own. What it gives is
            // the text with one or more of the operator's last edits taken
            // back, or the next ones made again, received text and all.
            const bool undo = input.ConsumeBool();
            action = undo ? QStringLiteral("undo") : QStringLiteral("redo");
            QString now = f.view->text();
            for (int press = 0; press < 8 && now == crLf(model); ++press) {
                QTest::keyClick(area, Qt::Key_Z,
                                undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
                now = f.view->text();
            }
            if (now == crLf(model)) {
                // Only edits that left the text as it was (a line separator
                // made a paragraph end) may be left to take back or again.
                const qsizetype first = undo ? 0 : done;
                const qsizetype last = undo ? done : steps.size();
                for (qsizetype i = first; i < last; ++i)
                    FUZZ_CHECK(steps[i].removed == steps[i].inserted,
                               "%s changed nothing, with edit %lld to take %s", qPrintable(action),
                               qlonglong(i), undo ? "back" : "again");
                done = undo ? 0 : steps.size();
                break;
            }
            QString state = model;
            qsizetype at = done;
            while (crLf(state) != now && (undo ? at > 0 : at < steps.size())) {
                if (undo) {
                    const Step &step = steps[--at];
                    state = state.left(step.at) + step.removed + state.mid(step.at + step.inserted.size());
                } else {
                    const Step &step = steps[at++];
                    state = state.left(step.at) + step.inserted + state.mid(step.at + step.removed.size());
                }
            }
            FUZZ_CHECK(crLf(state) == now, "%s gave a text the operator never had: %s", qPrintable(action),
                       parting(now, crLf(model)).constData());
            done = at;
            model = state;
            break;
        }
        case 19:
            action = QStringLiteral("Shift+Enter");
            QTest::keyClick(area, Qt::Key_Return, Qt::ShiftModifier);
            replaceSelection(QStringLiteral("\n"));
            break;
        case 20:
            action = QStringLiteral("status");
            f.view->showStatus(QStringLiteral(" 12Byte Receive"));
            (void)f.view->text();
            model = QStringLiteral(" 12Byte Receive");
            line = LineModel();
            replaced();
            break;
        case 21:
            action = QStringLiteral("type run");
            {
                const QString typed = run(u'k', input.ConsumeIntegralInRange(1, 40));
                type(area, typed);
                replaceSelection(typed);
            }
            break;
        case 23:
            // "text Clear".
            action = QStringLiteral("clear");
            f.view->setText(QString());
            model.clear();
            line = LineModel();
            replaced();
            break;
        case 24: {
            // Text put in by a call, with no event the area knows: its
            // paragraph ends are line breaks, and nothing is left to undo.
            static const QString texts[] = {QStringLiteral("i"), QStringLiteral("j\nk"),
                                            run(u'h', 1100) + QStringLiteral("\n")};
            const QString text = texts[input.ConsumeIntegralInRange(0, 2)];
            action = QStringLiteral("program inserts %1").arg(text.size());
            area->insertPlainText(text);
            replaceSelection(text);
            replaced();
            break;
        }
        default:
            // Tab leaves the area as it stands and moves the focus on.
            action = QStringLiteral("Tab");
            QTest::keyClick(area, Qt::Key_Tab);
            FUZZ_CHECK(f.window->focusWidget() == f.next, "Tab left the focus in the area%s", "");
            area->setFocus();
            break;
        }

        if (trace) {
            std::fprintf(stderr, "step %d: %s, selection %lld..%lld, now %lld characters:", step,
                         qPrintable(action), qlonglong(from), qlonglong(to), qlonglong(model.size()));
            for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
                std::fprintf(stderr, " %d%s", b.length() - 1, TextArea::continues(b) ? "c" : "");
            std::fprintf(stderr, ", cursor at %d\n", area->textCursor().position());
        }
        const QString given = f.view->text();
        FUZZ_CHECK(given == crLf(model), "after step %d (%s) the area gives, and the operator made, %s", step,
                   qPrintable(action), parting(given, crLf(model)).constData());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(area);
        QAccessibleTextInterface *text = accessible ? accessible->textInterface() : nullptr;
        FUZZ_CHECK(text, "the area has no accessible text%s", "");
        // A line separator is a line break to a screen reader too.
        const QString heard = text->text(0, text->characterCount()).replace(QChar::LineSeparator, u'\n');
        FUZZ_CHECK(heard == model, "after step %d (%s) a screen reader hears, and the operator made, %s",
                   step, qPrintable(action), parting(heard, model).constData());
        checkPlaces(area, step, action);
        checkLayout(area, step, action);
    }
    return 0;
}
