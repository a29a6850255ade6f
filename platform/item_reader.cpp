#include "platform/item_reader.h"

namespace {

// What a cursor's peek() gives past the last character.
constexpr int kEnd = -1;

bool isBlank(int c)
{
    return c == ' ' || c == '\t';
}
bool isLineEnd(int c)
{
    return c == '\r' || c == '\n';
}
bool isSeparator(int c)
{
    return c == ',' || isLineEnd(c);
}

// The rules of items. A cursor gives the next byte (kEnd past the last) and
// moves on; every separator is ASCII.

// Called at the start of a line: passes over lines that hold nothing but
// spaces and tabs, so they add no item, and over the blanks before the next
// item, which the item drops anyway.
template <typename Cursor> void skipBlankLines(Cursor &in)
{
    while (isBlank(in.peek()) || isLineEnd(in.peek()))
        in.advance();
}

// Reads one item into `item`; false when it grows past `maxItem` bytes.
template <typename Cursor>
bool readItem(Cursor &in, QByteArray &item, bool &itemAfterComma, qsizetype maxItem)
{
    itemAfterComma = false;
    while (isBlank(in.peek()))
        in.advance();

    int c = in.peek();
    if (c == '"') {
        in.advance();
        for (; (c = in.peek()) != kEnd && c != '"'; in.advance()) {
            if (item.size() >= maxItem)
                return false;
            item.append(char(c));
        }
        // Whatever follows the closing quote up to the separator is not part of the item.
        while ((c = in.peek()) != kEnd && !isSeparator(c))
            in.advance();
    } else {
        // Blanks inside the item count towards its length until they turn
        // out to be trailing ones.
        qsizetype kept = 0;
        for (; (c = in.peek()) != kEnd && !isSeparator(c); in.advance()) {
            if (item.size() >= maxItem)
                return false;
            item.append(char(c));
            if (!isBlank(c))
                kept = item.size();
        }
        item.truncate(kept);
    }

    if (c == kEnd)
        return true;
    in.advance();
    if (c == ',') {
        // A comma promises one more item, even an empty one at the end of a line.
        itemAfterComma = true;
        return true;
    }
    if (c == '\r' && in.peek() == '\n')
        in.advance();
    skipBlankLines(in);
    return true;
}

} // namespace

int ByteItemReader::Cursor::peek()
{
    while (m_pos >= m_piece.size()) {
        if (m_ended)
            return kEnd;
        m_piece = m_more();
        m_pos = 0;
        m_ended = m_piece.isEmpty();
    }
    return uchar(m_piece[m_pos]);
}

ByteItemReader::ByteItemReader(ReadMore more, qsizetype maxItem)
    : m_cursor(std::move(more)), m_maxItem(maxItem)
{
    skipBlankLines(m_cursor);
}

bool ByteItemReader::atEnd()
{
    return m_refused || (!m_itemAfterComma && m_cursor.peek() == kEnd);
}

std::optional<QByteArray> ByteItemReader::next()
{
    if (atEnd())
        return m_refused ? std::nullopt : std::optional<QByteArray>(QByteArray());
    QByteArray item;
    if (!readItem(m_cursor, item, m_itemAfterComma, m_maxItem)) {
        m_refused = true;
        return std::nullopt;
    }
    return item;
}
