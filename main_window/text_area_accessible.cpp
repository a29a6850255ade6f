/*
 * Translates between the offsets assistive tools use, counted in the text as it reads, and the
 * document positions QTextCursor uses. Queries ask the TextArea afresh through area(), so no copy
 * of text or selection is kept here. Cursor and selection calls change a copy of the area's cursor
 * and set it back. Setting, inserting and deleting text all go through replaceText, which leaves
 * the read-only and range checks to the area.
 */
#include "main_window/text_area_accessible.h"

#include "main_window/text_area.h"

#include <QTextCursor>

AccessibleTextArea::AccessibleTextArea(TextArea *area) : QAccessibleWidget(area, QAccessible::EditableText)
{ }

TextArea *AccessibleTextArea::area() const
{
    // The constructor accepts only a TextArea, so the static cast holds.
    return static_cast<TextArea *>(widget());
}

void *AccessibleTextArea::interface_cast(QAccessible::InterfaceType type)
{
    // Each base interface sits at its own address in the object, so the void pointer must come
    // from the exact base asked for; a plain `this` would point at the wrong one.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State AccessibleTextArea::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !area()->isReadOnly();
    s.readOnly = area()->isReadOnly();
    s.multiLine = true;
    s.selectableText = true;
    return s;
}

QString AccessibleTextArea::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return text(0, characterCount());
    return QAccessibleWidget::text(t);
}

void AccessibleTextArea::setText(QAccessible::Text t, const QString &text)
{
    if (t == QAccessible::Value)
        replaceText(0, characterCount(), text);
    else
        QAccessibleWidget::setText(t, text);
}

void AccessibleTextArea::selection(int index, int *start, int *end) const
{
    *start = *end = 0;
    const QTextCursor cursor = area()->textCursor();
    // Any other index, or no selection, leaves the empty range 0, 0.
    if (index == 0 && cursor.hasSelection()) {
        *start = area()->textPosition(cursor.selectionStart());
        *end = area()->textPosition(cursor.selectionEnd());
    }
}

int AccessibleTextArea::selectionCount() const
{
    return area()->textCursor().hasSelection() ? 1 : 0;
}

void AccessibleTextArea::addSelection(int start, int end)
{
    setSelection(0, start, end);
}

void AccessibleTextArea::removeSelection(int index)
{
    if (index != 0)
        return;
    QTextCursor cursor = area()->textCursor();
    cursor.clearSelection();
    area()->setTextCursor(cursor);
}

void AccessibleTextArea::setSelection(int index, int start, int end)
{
    if (index != 0)
        return;
    QTextCursor cursor = area()->textCursor();
    // The first move drops the old anchor and the second keeps the new one, so the cursor ends at
    // `end`, even when that lies before `start`.
    cursor.setPosition(area()->documentPosition(start));
    cursor.setPosition(area()->documentPosition(end), QTextCursor::KeepAnchor);
    area()->setTextCursor(cursor);
}

int AccessibleTextArea::cursorPosition() const
{
    // With "abc" continued by a paragraph "def", a cursor before "d" is at document position 4 but
    // is reported as 3, as the continuation's start reads as nothing.
    return area()->textPosition(area()->textCursor().position());
}

void AccessibleTextArea::setCursorPosition(int position)
{
    QTextCursor cursor = area()->textCursor();
    cursor.setPosition(area()->documentPosition(position));
    area()->setTextCursor(cursor);
}

QString AccessibleTextArea::text(int start, int end) const
{
    return area()->textBetween(area()->documentPosition(start), area()->documentPosition(end), u"\n");
}

int AccessibleTextArea::characterCount() const
{
    return area()->textLength();
}

QRect AccessibleTextArea::characterRect(int offset) const
{
    QTextCursor cursor = area()->textCursor();
    cursor.setPosition(area()->documentPosition(offset));
    // cursorRect answers in viewport coordinates, so the viewport, not the area with its frame,
    // maps them to the screen.
    const QRect r = area()->cursorRect(cursor);
    return QRect(area()->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int AccessibleTextArea::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = area()->viewport()->mapFromGlobal(point);
    return area()->textPosition(area()->cursorForPosition(local).position());
}

void AccessibleTextArea::scrollToSubstring(int start, int end)
{
    // ensureCursorVisible follows the cursor, so the range is selected first; this replaces the
    // operator's selection.
    setSelection(0, start, end);
    area()->ensureCursorVisible();
}

QString AccessibleTextArea::attributes(int offset, int *start, int *end) const
{
    *start = offset;
    *end = offset;
    return {};
}

void AccessibleTextArea::deleteText(int start, int end)
{
    replaceText(start, end, QString());
}

void AccessibleTextArea::insertText(int offset, const QString &text)
{
    // The bus's bridge lengthens the text to the length the tool gave,
    // which tools count in bytes of UTF-8: Japanese text comes with NULs
    // after it. A string on the bus holds no NUL, so none is the tool's;
    // left in, they would also cut every later reading of the text short.
    const qsizetype nul = text.indexOf(QChar::Null);
    // Two Japanese characters of three bytes each arrive as 2 characters and 4 NULs, and the first
    // 2 go in. The empty range removes nothing.
    replaceText(offset, offset, nul < 0 ? text : text.first(nul));
}

void AccessibleTextArea::replaceText(int start, int end, const QString &text)
{
    // An end of -1 is the end of the text, as the bus reads a range.
    if (end == -1)
        end = characterCount();
    area()->replaceText(start, end, text);
}

QAccessibleInterface *accessibleTextArea(const QString &className, QObject *object)
{
    // Null leaves the object to QAccessible's other factories.
    if (className == QLatin1String("TextArea"))
        if (auto *area = qobject_cast<TextArea *>(object))
            return new AccessibleTextArea(area);
    return nullptr;
}
