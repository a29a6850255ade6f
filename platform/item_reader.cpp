#include "platform/item_reader.h"

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool isLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }
bool isSeparator(QChar c) { return c == u',' || isLineEnd(c); }

} // namespace

ItemReader::ItemReader(QString text) : m_text(std::move(text))
{
    skipBlankLines();
}

bool ItemReader::atEnd() const
{
    return !m_itemAfterComma && m_pos >= m_text.size();
}

// Called at the start of a line: passes over lines that hold nothing but
// spaces and tabs, so they add no item.
void ItemReader::skipBlankLines()
{
    qsizetype i = m_pos;
    while (i < m_text.size()) {
        const QChar c = m_text[i];
        if (isBlank(c)) {
            ++i;
        } else if (isLineEnd(c)) {
            ++i;
            m_pos = i;
        } else {
            return;
        }
    }
    m_pos = m_text.size();
}

QString ItemReader::next()
{
    if (atEnd())
        return {};
    m_itemAfterComma = false;

    const QStringView text = m_text;
    while (m_pos < text.size() && isBlank(text[m_pos]))
        ++m_pos;

    QString item;
    if (m_pos < text.size() && text[m_pos] == u'"') {
        const qsizetype open = m_pos + 1;
        qsizetype close = text.indexOf(u'"', open);
        if (close < 0)
            close = text.size();
        item = text.sliced(open, close - open).toString();
        // Whatever follows the closing quote up to the separator is not part of the item.
        m_pos = std::min(close + 1, text.size());
        while (m_pos < text.size() && !isSeparator(text[m_pos]))
            ++m_pos;
    } else {
        const qsizetype start = m_pos;
        while (m_pos < text.size() && !isSeparator(text[m_pos]))
            ++m_pos;
        qsizetype end = m_pos;
        while (end > start && isBlank(text[end - 1]))
            --end;
        item = text.sliced(start, end - start).toString();
    }

    if (m_pos >= text.size())
        return item;
    const QChar separator = text[m_pos++];
    if (separator == u',') {
        // A comma promises one more item, even an empty one at the end of a line.
        m_itemAfterComma = true;
        return item;
    }
    if (separator == u'\r' && m_pos < text.size() && text[m_pos] == u'\n')
        ++m_pos;
    skipBlankLines();
    return item;
}
