#pragma once

#include "byte_view/byte_table_model.h"

#include <QWidget>

#include <array>

class ByteLog;
class EndFollower;
class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;

// The window "受信データ": the bytes of the line both ways, with their times,
// sixteen to a row. It does not block the main window. It follows the end
// unless the operator has scrolled up, and then stays on the same bytes
// while older rows are forgotten; "消去" empties it; Ctrl+C copies the
// selected rows as text. A window too narrow for its columns (a small
// screen, a large scale) narrows them before it scrolls them: less room
// beside each text, the bytes in groups of four.
class ByteViewWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit ByteViewWindow(ByteLog &log, QWidget *parent = nullptr);
    ~ByteViewWindow() override;

    // Shows the window, placed within the screen the first time, and brings
    // it to the front.
    void openWindow();
    // Where the window opens the first time instead: its frame's corner at
    // `position`, its inside `size`.
    void setPlace(QPoint position, QSize size);

    QTableView *table() const;
    ByteTableModel *model() const { return m_model; }
    QPushButton *clearButton() const { return m_clear; }
    // Says how many bytes went before the rows held, when any did, and,
    // until the view moves, that the rows it showed went too.
    QLabel *forgottenNote() const { return m_note; }
    // Copies the selected rows to the clipboard.
    void copySelection();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class ByteTable;

    // Rows forgotten at the top went from the table: the rows left stay
    // where the operator saw them, unless the view followed the end.
    void rowsForgotten(const QModelIndex &parent, int first, int last);
    void showForgotten();
    void place();
    using ColumnWidths = std::array<int, ByteTableModel::ColumnCount>;
    // The columns in their narrow form where the table has no room for
    // their usual widths beside its scroll bar, and back.
    void fitColumns();
    void setColumnWidths(const ColumnWidths &widths);
    // The frame the window manager puts around the window: its own once it
    // has one, else that of another window of the program, else none.
    QMargins frameEstimate() const;

    ByteTableModel *m_model = nullptr;
    ByteTable *m_table = nullptr;
    EndFollower *m_follower = nullptr;
    // The rows the view showed were forgotten; it shows the oldest held.
    bool m_placeGone = false;
    // The place is being moved with its rows: no move of the view's own.
    bool m_keepingPlace = false;
    QPushButton *m_clear = nullptr;
    QLabel *m_note = nullptr;
    bool m_placed = false;
    // Each column's width: as usual, and in the narrow form.
    ColumnWidths m_usualWidths{};
    ColumnWidths m_narrowWidths{};
    bool m_narrow = false;
};
