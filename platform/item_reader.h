#pragma once

#include <QString>

// Reads items from a text: items are separated by commas and line ends (CR,
// LF, CR LF); an item in double quotes comes without its quotes, commas and
// line ends inside belonging to it; spaces and tabs around an unquoted item
// are trimmed; an empty item is an empty text. A line end at the end of the
// text, or a blank line, adds no item.
class ItemReader
{
public:
    explicit ItemReader(QString text);

    bool atEnd() const;
    QString next();

private:
    void skipBlankLines();

    QString m_text;
    qsizetype m_pos = 0;
    // The last item ended at a comma, so one more item follows even at the end.
    bool m_itemAfterComma = false;
};
