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

void append(QString &item, int c)
{
    item.append(QChar(char16_t(c)));
}
void append(QByteArray &item, int c)
{
    item.append(char(c));
}

// A text read character by character, for the rules below.
class TextCursor
{
public:
    TextCursor(QStringView text, qsizetype &pos) : m_text(text), m_pos(pos) { }
    int peek() const { return m_pos < m_text.size() ? m_text[m_pos].unicode() : kEnd; }
    void advance() { ++m_pos; }

private:
    QStringView m_text;
    qsizetype &m_pos;
};

// The rules of items, once for text and bytes. A cursor gives the next
// character (kEnd past the last) and moves on; every separator is ASCII.

// Called at the start of a line: passes over lines that hold nothing but
// spaces and tabs, so they add no item, and over the blanks before the next
// item, which the item drops anyway.
template <typename Cursor> void skipBlankLines(Cursor &in)
{
    while (isBlank(in.peek()) || isLineEnd(in.peek()))
        in.advance();
}

// Reads one item into `item`; false when it grows past `maxItem` characters.
template <typename Cursor, typename Item>
bool readItem(Cursor &in, Item &item, bool &itemAfterComma, qsizetype maxItem)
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
            append(item, c);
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
            append(item, c);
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

ItemReader::ItemReader(QString text) : m_text(std::move(text))
{
    TextCursor in(m_text, m_pos);
    skipBlankLines(in);
}

bool ItemReader::atEnd() const
{
    return !m_itemAfterComma && m_pos >= m_text.size();
}

QString ItemReader::next()
{
    if (atEnd())
        return {};
    TextCursor in(m_text, m_pos);
    QString item;
    readItem(in, item, m_itemAfterComma, m_text.size());
    return item;
}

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
