#include "byte_view/byte_table_model.h"

#include <algorithm>
#include <chrono>

namespace {

// At least this time between batches: a busy line's reads are gathered into
// one update of the table, while bytes after a quiet spell show at the next
// turn of the event loop.
constexpr std::chrono::milliseconds kBatchGap{40};
// Taking in a batch costs the table time that grows with its rows, and a
// screen of rows whose glyphs are new (random bytes make a new kanji of every
// other pair) takes milliseconds to paint: the gap grows so that the two
// take no more than about a sixteenth of the window's time.
constexpr int kPaintShare = 16;
constexpr std::chrono::milliseconds kLongestGap{250};

} // namespace

ByteTableModel::ByteTableModel(ByteLog &log, QObject *parent) : QAbstractTableModel(parent), m_log(log)
{
    m_batch.setSingleShot(true);
    connect(&m_batch, &QTimer::timeout, this, &ByteTableModel::catchUp);
    connect(&m_log, &ByteLog::appended, this, [this] {
        if (!m_live || m_batch.isActive())
            return;
        const auto since =
            std::chrono::milliseconds(m_sinceBatch.isValid() ? m_sinceBatch.elapsed() : m_gap.count());
        m_batch.start(std::max(m_gap - since, std::chrono::milliseconds(0)));
    });
    m_first = m_end = m_log.firstRow();
}

int ByteTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_end - m_first);
}

int ByteTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const ByteRow &ByteTableModel::rowAt(int row) const
{
    const qint64 number = m_first + row;
    if (number != m_cachedNumber) {
        m_cached = m_log.row(number);
        m_cachedNumber = number;
    }
    return m_cached;
}

QVariant ByteTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // A row the log forgot since the last batch is gone with the next.
    if (m_first + index.row() < m_log.firstRow())
        return {};
    const ByteRow &row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TimeColumn:
            return byteRowTimeText(row);
        case DirectionColumn:
            return byteDirectionText(row.direction);
        case OffsetColumn:
            return QString::number(row.offset);
        case HexColumn:
            return byteRowHexText(row, m_hexGrouped ? kHexGroup : 1);
        case TextColumn:
            return byteRowPlainText(row);
        }
        return {};
    case Qt::AccessibleTextRole:
        // Read byte by byte, whatever the column shows.
        if (index.column() == HexColumn && m_hexGrouped)
            return byteRowHexText(row);
        return {};
    case Qt::ForegroundRole:
        if (row.direction == ByteDirection::Sent && m_sentBrush.style() != Qt::NoBrush)
            return m_sentBrush;
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == OffsetColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant ByteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TimeColumn:
        return tr("時刻");
    case DirectionColumn:
        return tr("方向");
    case OffsetColumn:
        return tr("位置");
    case HexColumn:
        return tr("16進");
    case TextColumn:
        return tr("文字");
    }
    return {};
}

void ByteTableModel::setHexGrouped(bool grouped)
{
    if (grouped == m_hexGrouped)
        return;
    m_hexGrouped = grouped;
    if (rowCount() > 0)
        emit dataChanged(index(0, HexColumn), index(rowCount() - 1, HexColumn), {Qt::DisplayRole});
}

void ByteTableModel::notePaintTime(std::chrono::nanoseconds spent)
{
    m_gap =
        std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>((m_batchCost + spent) * kPaintShare),
                   kBatchGap, kLongestGap);
}

void ByteTableModel::setLive(bool live)
{
    m_live = live;
    if (live)
        catchUp();
    else
        m_batch.stop();
}

void ByteTableModel::catchUp()
{
    m_batch.stop();
    m_sinceBatch.start();
    m_cachedNumber = -1;
    takeIn();
    m_batchCost = std::chrono::nanoseconds(m_sinceBatch.nsecsElapsed());
    emit caughtUp();
}

void ByteTableModel::takeIn()
{
    const qint64 first = m_log.firstRow();
    const qint64 end = m_log.endRow();
    if (m_first == m_end) {
        // An empty table starts where the log holds.
        m_first = m_end = first;
    }
    if (first > m_first) {
        // Rows the log forgot go from the top, so that the rows left keep
        // their places in the view; when the log moved on past the whole
        // table, all of them go and the table starts again where it holds.
        beginRemoveRows({}, 0, int(std::min(first, m_end) - m_first) - 1);
        m_first = first;
        m_end = std::max(m_end, first);
        endRemoveRows();
    }
    // The last row shown may have grown.
    if (m_end > m_first)
        emit dataChanged(index(int(m_end - m_first) - 1, 0),
                         index(int(m_end - m_first) - 1, ColumnCount - 1));
    if (end > m_end) {
        beginInsertRows({}, int(m_end - m_first), int(end - m_first) - 1);
        m_end = end;
        endInsertRows();
    }
}

void ByteTableModel::clear()
{
    // Emptied, not forgotten: the table starts afresh, with nothing of it
    // to keep in place.
    beginResetModel();
    m_log.clear();
    m_first = m_end = m_log.firstRow();
    m_cachedNumber = -1;
    endResetModel();
    catchUp();
}

QString ByteTableModel::rowsText(QList<int> rows) const
{
    std::sort(rows.begin(), rows.end());
    QString text;
    for (const int row : rows) {
        if (row < 0 || row >= rowCount() || m_first + row < m_log.firstRow())
            continue;
        text += byteRowLine(m_log.row(m_first + row));
        text += u'\n';
    }
    return text;
}
