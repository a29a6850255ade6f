#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

class TextArea;

// What assistive tools read and edit of the text area: its text as the
// program reads it, offsets counted in that text (see TextArea). Setting,
// inserting, deleting and replacing text are the operator's edits, made as
// a paste is made: each is one step of the area's undo, keeps the marks of
// continued lines, and touches nothing but the text it names. A read-only
// area takes none of them.
class AccessibleTextArea : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleTextArea(TextArea *area);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;

    void selection(int index, int *start, int *end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int *start, int *end) const override;

    void deleteText(int start, int end) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int start, int end, const QString &text) override;

private:
    TextArea *area() const;
};

// The factory that gives QAccessible the area's interface.
QAccessibleInterface *accessibleTextArea(const QString &className, QObject *object);
