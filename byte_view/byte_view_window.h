#pragma once

#include <QWidget>

class ByteLog;
class ByteTableModel;
class QLabel;
class QPushButton;
class QTableView;

// The window "受信データ": the bytes of the line both ways, with their times,
// sixteen to a row. It does not block the main window. It follows the end
// unless the operator has scrolled up; "消去" empties it; Ctrl+C copies the
// selected rows as text.
class ByteViewWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit ByteViewWindow(ByteLog &log, QWidget *parent = nullptr);

    // Shows the window, placed within the screen the first time, and brings
    // it to the front.
    void openWindow();
    // Where the window opens the first time instead: its frame's corner at
    // `position`, its inside `size`.
    void setPlace(QPoint position, QSize size);

    QTableView *table() const { return m_table; }
    ByteTableModel *model() const { return m_model; }
    QPushButton *clearButton() const { return m_clear; }
    // Says how many bytes went before the rows held, when any did.
    QLabel *forgottenNote() const { return m_note; }
    // Copies the selected rows to the clipboard.
    void copySelection();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showForgotten();
    void place();
    // The frame the window manager puts around the window: its own once it
    // has one, else that of another window of the program, else none.
    QMargins frameEstimate() const;

    ByteTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_note = nullptr;
    bool m_placed = false;
};
