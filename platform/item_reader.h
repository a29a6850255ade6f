#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

// Reads items from bytes, as a data file holds them: items are separated by
// commas and line ends (CR, LF, CR LF); an item in double quotes comes
// without its quotes, commas and line ends inside belonging to it; spaces and
// tabs around an unquoted item are trimmed; an empty item is empty. A line
// end at the end, or a blank line, adds no item. Each item's bytes come as
// they stand in the file, whatever their encoding: the commas, line ends,
// quotes, spaces and tabs that divide them are bytes below 0x40, which code
// page 932 never uses inside a two-byte character. The bytes are pulled in
// pieces as the items are read, so a file of any size can be read; an item
// longer than `maxItem` bytes is refused instead of being held.
class ByteItemReader
{
public:
    // The next piece of the bytes; empty at their end.
    using ReadMore = std::function<QByteArray()>;

    ByteItemReader(ReadMore more, qsizetype maxItem);

    // Reads on to the next item, if any.
    bool atEnd();
    // The next item; nullopt when it is longer than the maximum, after which
    // the reader is at its end.
    std::optional<QByteArray> next();

private:
    // The bytes as the rules read them: one at a time, pulled piece by piece.
    class Cursor
    {
    public:
        explicit Cursor(ReadMore more) : m_more(std::move(more)) { }
        int peek();
        void advance() { ++m_pos; }

    private:
        ReadMore m_more;
        QByteArray m_piece;
        qsizetype m_pos = 0;
        bool m_ended = false;
    };

    Cursor m_cursor;
    qsizetype m_maxItem;
    bool m_itemAfterComma = false;
    bool m_refused = false;
};
