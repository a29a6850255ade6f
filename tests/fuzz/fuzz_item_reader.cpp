// ByteItemReader, fed in pieces of every size, against a reference reader
// written as a plain state machine over the bytes: commas and line ends (CR, LF, CR LF) separate items, an
// item in double quotes comes without them (whatever follows the closing quote up to the separator is
// dropped), blanks around an unquoted item go, and blank lines and a line end at the end add no item.

#include "platform/item_reader.h"
#include "tests/fuzz/fuzz_check.h"

#include <QByteArrayList>

#include <cstdint>

namespace {

// "あ" is 82 A0 in code page 932: a two-byte character among the separators.
const QByteArray kAlphabet("ab,\"\r\n \t,\"x\r\n\x82\xA0");

bool blank(char c)
{
    return c == ' ' || c == '\t';
}
bool lineEnd(char c)
{
    return c == '\r' || c == '\n';
}

QByteArrayList referenceItems(const QByteArray &text)
{
    QByteArrayList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // A line of blanks only, or the blanks at the very end, add no item.
        qsizetype j = i;
        while (j < n && blank(text[j]))
            ++j;
        if (j >= n)
            break;
        if (lineEnd(text[j])) {
            i = j + 1;
            continue;
        }
        // The items of one line; quotes may carry it over line ends.
        while (true) {
            while (i < n && blank(text[i]))
                ++i;
            QByteArray item;
            if (i < n && text[i] == '"') {
                ++i;
                while (i < n && text[i] != '"')
                    item += text[i++];
                if (i < n)
                    ++i; // the closing quote
                while (i < n && text[i] != ',' && !lineEnd(text[i]))
                    ++i;
            } else {
                while (i < n && text[i] != ',' && !lineEnd(text[i]))
                    item += text[i++];
                while (!item.isEmpty() && blank(item.back()))
                    item.chop(1);
            }
            items << item;
            if (i >= n)
                return items;
            if (text[i] == ',') {
                ++i;
                continue; // a comma promises one more item, even at a line end
            }
            // A line end.
            if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            ++i;
            break;
        }
    }
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets the size of the pieces the reader is given.
    const qsizetype pieceSize = 1 + data[0] % 8;
    QByteArray text;
    for (std::size_t i = 1; i < size; ++i)
        text += kAlphabet[data[i] % kAlphabet.size()];

    qsizetype pos = 0;
    ByteItemReader reader(
        [&] {
            const QByteArray piece = text.mid(pos, pieceSize);
            pos += piece.size();
            return piece;
        },
        text.size() + 1);
    QByteArrayList items;
    while (!reader.atEnd() && items.size() <= text.size() + 1) {
        const std::optional<QByteArray> item = reader.next();
        FUZZ_CHECK(item.has_value(), "an item was refused\n  bytes %s", text.toHex(' ').constData());
        items << *item;
    }
    const QByteArrayList expected = referenceItems(text);
    FUZZ_CHECK(items == expected, "bytes %s\n  read      [%s]\n  reference [%s]", text.toHex(' ').constData(),
               items.join('|').constData(), expected.join('|').constData());
    return 0;
}
