#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

class TextArea;

// What assistive tools read of the text area: its text as the program
// reads it, offsets counted in that text (see TextArea).
class AccessibleTextArea : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleTextArea(TextArea *area);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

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

private:
    TextArea *area() const;
};

// The factory that gives QAccessible the area's interface.
QAccessibleInterface *accessibleTextArea(const QString &className, QObject *object);
