#pragma once

#include "byte_view/byte_log.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

// The log's rows as a table: time, direction, offset, hexadecimal and text,
// each cell's text made when it is asked for. While live it takes in what
// the log gained in batches, at most one in 40 ms (longer while painting is
// slow), so that a line at full speed costs the view one update per batch
// and not one per read.
class ByteTableModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { TimeColumn, DirectionColumn, OffsetColumn, HexColumn, TextColumn, ColumnCount };

    explicit ByteTableModel(ByteLog &log, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Live, it follows the log; otherwise it stands still until it is live
    // again (a window that is not shown).
    void setLive(bool live);
    // Takes in at once what the log gained since the last batch.
    void catchUp();
    // How long the table took to paint after the last batch: the batches
    // are spaced by it.
    void notePaintTime(std::chrono::nanoseconds spent);
    // Empties the log and the table, which resets. Rows the log forgets go
    // from the table's top as removed rows, never as a reset.
    void clear();

    // The hexadecimal column in groups of four bytes ("41424300 FF"), for a
    // window too narrow for a space between every two bytes; what is copied
    // and what assistive tools read keeps a space between every two.
    void setHexGrouped(bool grouped);
    static constexpr int kHexGroup = 4;

    const ByteLog &log() const { return m_log; }
    // The brush sent rows are drawn with, to tell them from received ones.
    void setSentBrush(const QBrush &brush) { m_sentBrush = brush; }
    // The rows given (as the table numbers them), one line each, columns
    // separated by tabs.
    QString rowsText(QList<int> rows) const;

signals:
    // A batch was taken in.
    void caughtUp();

private:
    const ByteRow &rowAt(int row) const;
    void takeIn();

    ByteLog &m_log;
    QTimer m_batch;
    QElapsedTimer m_sinceBatch;
    std::chrono::milliseconds m_gap{40};
    // What the last batch took, the table's answer to it included.
    std::chrono::nanoseconds m_batchCost{};
    bool m_live = false;
    // The log's rows the table shows: m_first to m_end - 1.
    qint64 m_first = 0;
    qint64 m_end = 0;
    QBrush m_sentBrush;
    bool m_hexGrouped = false;
    // The last row made: a table asks for each of its cells in turn.
    mutable qint64 m_cachedNumber = -1;
    mutable ByteRow m_cached;
};
