#include "main_window/text_area.h"

#include "main_window/text_area_accessible.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace {

// Set on a paragraph that continues the line of the paragraph before it.
constexpr int kContinues = QTextFormat::UserProperty + 1;

void setContinues(QTextCursor &at, bool continued)
{
    QTextBlockFormat format = at.blockFormat();
    if (continued)
        format.setProperty(kContinues, true);
    else
        format.clearProperty(kContinues);
    at.setBlockFormat(format);
}

// A paragraph's characters as the program reads them.
void appendRead(QString &out, QStringView text, QStringView lineBreak)
{
    if (lineBreak.isNull()) {
        out += text;
        return;
    }
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != QChar::LineSeparator && c != QChar::Nbsp)
            continue;
        out += text.sliced(run, i - run);
        if (c == QChar::LineSeparator)
            out += lineBreak;
        else
            out += u' ';
        run = i + 1;
    }
    out += text.sliced(run);
}

} // namespace

TextArea::TextArea(QWidget *parent) : QPlainTextEdit(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleTextArea);
        return true;
    }();
    Q_UNUSED(installed);
    // Tab and Shift+Tab move the focus on through the window, as they do
    // from every other control, instead of typing a tab.
    setTabChangesFocus(true);
    setDocument(m_document);
    // The document's own history would hold received text too, and it does
    // not give a continuation's mark back exactly; the area keeps its own.
    document()->setUndoRedoEnabled(false);
    // The index takes each change in before anything here reads a place
    // or marks a paragraph.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        const bool unannounced = m_programEdits == 0 && m_events == 0;
        // A selection taken away from a paragraph's start leaves the mark
        // of the paragraph after it: the index still knows the one before.
        const bool startContinued =
            unannounced && m_continuations.continuedBefore(document()->findBlock(position));
        const ContinuationIndex::Change change(m_continuations, position, added);
        if (m_programEdits > 0)
            return;
        if (m_events == 0) {
            // An edit that came without an event the area knows: the
            // paragraph it started in keeps its mark, its new paragraph
            // ends are line breaks, and there is nothing to undo.
            const ProgramEdit marking(*this);
            markEdited(position, added, startContinued);
            forgetEdits();
            return;
        }
        m_changed = true;
    });
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_continuations.editEnded(); });
}

QTextDocument *TextArea::ownDocument(TextArea *area)
{
    // Set up as QPlainTextEdit sets up its own, laid out by a layout whose
    // cost for an edit is what the edit touches.
    auto *document = new QTextDocument(area);
    document->setDocumentLayout(new ParagraphLayout(document));
    document->documentLayout()->setPaintDevice(area->viewport());
    document->setDefaultFont(area->font());
    return document;
}

bool TextArea::continues(const QTextBlock &block)
{
    return block.blockFormat().boolProperty(kContinues);
}

QTextBlockFormat TextArea::continuationFormat()
{
    QTextBlockFormat format;
    format.setProperty(kContinues, true);
    return format;
}

QString TextArea::textBetween(int from, int to, QStringView lineBreak) const
{
    const QTextDocument *doc = document();
    QString out;
    out.reserve(to - from + (to - from) / 16);
    const QStringView paragraphEnd = lineBreak.isNull() ? QStringView(u"\n") : lineBreak;
    for (QTextBlock block = doc->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int start = block.position();
        // The paragraph end before this paragraph lies between the two places.
        if (start > from && !continues(block))
            out += paragraphEnd;
        const QString text = block.text();
        const int begin = std::max(from - start, 0);
        const int end = std::min(to - start, int(text.size()));
        if (end > begin)
            appendRead(out, QStringView(text).sliced(begin, end - begin), lineBreak);
    }
    return out;
}

QString TextArea::rawBetween(int from, int to) const
{
    // Line separators and no-break spaces as they stand, so that an undo
    // puts back the very characters.
    return textBetween(from, to, QStringView());
}

int TextArea::textPosition(int documentPosition) const
{
    return m_continuations.textPosition(documentPosition);
}

int TextArea::documentPosition(int textPosition) const
{
    return m_continuations.documentPosition(textPosition);
}

int TextArea::textLength() const
{
    return m_continuations.textLength();
}

void TextArea::forgetEdits()
{
    m_edits.clear();
    m_done = 0;
    m_typing = false;
}

void TextArea::undoEdit()
{
    if (!canUndo())
        return;
    const Edit &edit = m_edits[--m_done];
    replace(edit.at, edit.inserted.size(), edit.removed);
    m_typing = false;
}

void TextArea::redoEdit()
{
    if (!canRedo())
        return;
    const Edit &edit = m_edits[m_done++];
    replace(edit.at, edit.removed.size(), edit.inserted);
    m_typing = false;
}

QMimeData *TextArea::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *selected = new QMimeData;
    selected->setText(textBetween(cursor.selectionStart(), cursor.selectionEnd(), u"\n"));
    return selected;
}

void TextArea::insertFromMimeData(const QMimeData *source)
{
    const EditEvent edit(*this);
    QPlainTextEdit::insertFromMimeData(source);
}

bool TextArea::replaceText(int from, int to, const QString &text)
{
    if (isReadOnly() || from < 0 || from > to || to > textLength())
        return false;
    QTextCursor cursor = textCursor();
    cursor.setPosition(documentPosition(from));
    cursor.setPosition(documentPosition(to), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    {
        const EditEvent edit(*this);
        insertPlainText(text);
    }
    ensureCursorVisible();
    return true;
}

void TextArea::keyPressEvent(QKeyEvent *event)
{
    // A Tab reaches the area only where no other control can take the
    // focus: it still types nothing.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        if (event->matches(QKeySequence::Undo))
            undoEdit();
        else
            redoEdit();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::InsertParagraphSeparator) && !isReadOnly()) {
        // Enter in an empty paragraph whose format carries anything would
        // only clear the format, leaving a selection in place: a line break
        // it is, always.
        const EditEvent edit(*this);
        QTextCursor cursor = textCursor();
        cursor.insertBlock(QTextBlockFormat(), cursor.charFormat());
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    stepOverContinuation(event);
    const EditEvent edit(*this);
    const QString typed = event->text();
    m_typingEvent = !typed.isEmpty() && (typed.front().isPrint() || typed.front() == u'\t');
    QPlainTextEdit::keyPressEvent(event);
}

void TextArea::inputMethodEvent(QInputMethodEvent *event)
{
    const EditEvent edit(*this);
    QPlainTextEdit::inputMethodEvent(event);
}

void TextArea::stepOverContinuation(QKeyEvent *event)
{
    // A continuation's start is no character: Backspace there takes the
    // character before it, Delete before it the character after it.
    const bool back = event->key() == Qt::Key_Backspace;
    const bool forward = event->key() == Qt::Key_Delete;
    QTextCursor cursor = textCursor();
    if ((!back && !forward) || cursor.hasSelection())
        return;
    const int start = cursor.position();
    for (;;) {
        const QTextBlock block = cursor.block();
        if (back && cursor.atBlockStart() && block.blockNumber() > 0 && continues(block))
            cursor.movePosition(QTextCursor::PreviousCharacter);
        else if (forward && cursor.atBlockEnd() && continues(block.next()))
            cursor.movePosition(QTextCursor::NextCharacter);
        else
            break;
    }
    if (cursor.position() != start)
        setTextCursor(cursor);
}

void TextArea::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu(event->pos());
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        std::function<void()> command;
        if (name == QLatin1String("edit-undo")) {
            action->setEnabled(canUndo());
            command = [this] { undoEdit(); };
        } else if (name == QLatin1String("edit-redo")) {
            action->setEnabled(canRedo());
            command = [this] { redoEdit(); };
        } else if (name == QLatin1String("edit-cut")) {
            command = [this] {
                const EditEvent edit(*this);
                cut();
            };
        } else if (name == QLatin1String("edit-delete")) {
            command = [this] {
                const EditEvent edit(*this);
                textCursor().removeSelectedText();
            };
        } else {
            continue;
        }
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, command);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TextArea::dropEvent(QDropEvent *event)
{
    // Dropped text goes in where it was dropped, as a copy also when it was
    // dragged from the area itself: each edit is then one replacement.
    if (isReadOnly() || !event->mimeData()->hasText()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    QDragLeaveEvent leave;
    QPlainTextEdit::dragLeaveEvent(&leave);
    setTextCursor(cursorForPosition(event->position().toPoint()));
    {
        const EditEvent edit(*this);
        insertPlainText(event->mimeData()->text());
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setFocus();
}

void TextArea::mouseMoveEvent(QMouseEvent *event)
{
    // A drag of the selection to another program takes it away once moved.
    if (!(event->buttons() & Qt::LeftButton) || !textCursor().hasSelection()) {
        QPlainTextEdit::mouseMoveEvent(event);
        return;
    }
    const EditEvent edit(*this);
    QPlainTextEdit::mouseMoveEvent(event);
}

void TextArea::beforeEdit()
{
    const QTextCursor cursor = textCursor();
    const QTextDocument *doc = document();
    const QTextBlock block = doc->findBlock(cursor.selectionStart());
    m_before.anchor = cursor.anchor();
    m_before.position = cursor.position();
    m_before.characters = doc->characterCount();
    m_before.textLength = textLength();
    m_before.block = block.blockNumber();
    m_before.blockContinues = continues(block);
    m_before.previousContinues = continues(block.previous());
    // A selection is what an edit takes; without one, Backspace, Delete and
    // their word forms take from the paragraph the cursor is in, or across
    // one of its ends.
    int from = cursor.selectionStart();
    int to = cursor.selectionEnd();
    if (!cursor.hasSelection()) {
        const QTextBlock first = block.previous().isValid() ? block.previous() : block;
        const QTextBlock last = block.next().isValid() ? block.next() : block;
        from = first.position();
        to = last.position() + last.length() - 1;
    }
    m_before.text = rawBetween(from, to);
    m_before.textAt = textPosition(from);
}

TextArea::EditEvent::EditEvent(TextArea &area) : m_area(area)
{
    if (m_area.m_events++ == 0) {
        m_area.m_changed = false;
        m_area.m_typingEvent = false;
        m_area.beforeEdit();
    }
}

TextArea::EditEvent::~EditEvent()
{
    if (--m_area.m_events == 0 && m_area.m_changed)
        m_area.afterEdit();
}

void TextArea::afterEdit()
{
    m_changed = false;
    const ProgramEdit marking(*this);
    const QTextDocument *doc = document();

    // What the edit did, from where the cursor stood before it and after:
    // it replaced the selection, or put text in at the cursor, or took text
    // from before or after it.
    const int delta = doc->characterCount() - m_before.characters;
    const int selectionStart = std::min(m_before.anchor, m_before.position);
    const int selectionEnd = std::max(m_before.anchor, m_before.position);
    const int now = textCursor().position();
    int start = -1;
    int length = 0;
    if (selectionStart < selectionEnd) {
        start = selectionStart;
        length = selectionEnd - selectionStart + delta;
    } else if (delta > 0) {
        start = m_before.position;
        length = delta;
    } else if (delta < 0) {
        start = std::min(now, m_before.position);
        length = 0;
    }
    if (start < 0 || length < 0 || start + length >= doc->characterCount()) {
        // Nothing the area can follow: what it shows stays as it reads, and
        // there is nothing to undo.
        forgetEdits();
        return;
    }

    // The paragraph the edit started in keeps its mark.
    const int block = doc->findBlock(start).blockNumber();
    bool continued = continues(doc->findBlock(start));
    if (block == m_before.block)
        continued = m_before.blockContinues;
    else if (block == m_before.block - 1)
        continued = m_before.previousContinues;
    markEdited(start, length, continued);

    Edit edit;
    edit.at = textPosition(start);
    edit.inserted = rawBetween(start, start + length);
    const int removed = m_before.textLength - textLength() + int(edit.inserted.size());
    const int offset = edit.at - m_before.textAt;
    if (removed < 0 || offset < 0 || offset + removed > m_before.text.size()) {
        forgetEdits();
        return;
    }
    edit.removed = m_before.text.mid(offset, removed);
    if (!edit.removed.isEmpty() || !edit.inserted.isEmpty())
        record(std::move(edit));
}

void TextArea::record(Edit edit)
{
    m_edits.resize(m_done);
    // Typing one character after the other is one step, as in any editor,
    // also when the first of them took the place of a selection.
    const bool typing = m_typingEvent && !edit.inserted.contains(u'\n');
    if (typing && m_typing && m_done > 0 && edit.removed.isEmpty()) {
        Edit &last = m_edits[m_done - 1];
        if (last.at + last.inserted.size() == edit.at) {
            last.inserted += edit.inserted;
            return;
        }
    }
    m_edits.append(std::move(edit));
    m_done = m_edits.size();
    m_typing = typing;
}

void TextArea::replace(int at, int count, const QString &with)
{
    const ProgramEdit edit(*this);
    const int from = documentPosition(at);
    const int to = documentPosition(at + count);
    const QTextBlock block = document()->findBlock(from);
    const bool continued = continues(block);
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int start = cursor.position();
    const QList<QStringView> lines = QStringView(with).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat());
        cursor.insertText(lines[i].toString());
    }
    cursor.endEditBlock();
    markEdited(start, cursor.position() - start, continued);
    QTextCursor shown(document());
    shown.setPosition(cursor.position());
    setTextCursor(shown);
}

void TextArea::markEdited(int start, int length, bool startContinues)
{
    // The paragraph an edit started in keeps its mark, whatever the
    // document gave it when paragraphs were joined; every paragraph end the
    // edit put in is a line break.
    QTextBlock block = document()->findBlock(start);
    QTextCursor cursor(document());
    auto mark = [this, &cursor](const QTextBlock &at, bool on) {
        if (continues(at) == on)
            return;
        cursor.setPosition(at.position());
        setContinues(cursor, on);
        // Inside the handling of a change the document reports no other.
        m_continuations.marked(at);
    };
    mark(block, block.blockNumber() > 0 && startContinues);
    for (block = block.next(); block.isValid() && block.position() <= start + length; block = block.next())
        mark(block, false);
}
