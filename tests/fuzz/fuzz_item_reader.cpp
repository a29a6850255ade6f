// ItemReader against a reference reader written as a plain state machine over
// the characters: commas and line ends (CR, LF, CR LF) separate items, an item
// in double quotes comes without them (whatever follows the closing quote up
// to the separator is dropped), blanks around an unquoted item go, and blank
// lines and a line end at the end add no item.

#include "platform/item_reader.h"
#include "tests/fuzz/fuzz_check.h"

#include <QStringList>

#include <cstdint>

namespace {

const QString kAlphabet = QStringLiteral("ab,\"\r\n \t,\"x\r\nあ");

bool blank(QChar c)
{
    return c == u' ' || c == u'\t';
}
bool lineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

QStringList referenceItems(const QString &text)
{
    QStringList items;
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
            QString item;
            if (i < n && text[i] == u'"') {
                ++i;
                while (i < n && text[i] != u'"')
                    item += text[i++];
                if (i < n)
                    ++i; // the closing quote
                while (i < n && text[i] != u',' && !lineEnd(text[i]))
                    ++i;
            } else {
                while (i < n && text[i] != u',' && !lineEnd(text[i]))
                    item += text[i++];
                while (!item.isEmpty() && blank(item.back()))
                    item.chop(1);
            }
            items << item;
            if (i >= n)
                return items;
            if (text[i] == u',') {
                ++i;
                continue; // a comma promises one more item, even at a line end
            }
            // A line end.
            if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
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
    QString text;
    for (std::size_t i = 0; i < size; ++i)
        text += kAlphabet[data[i] % kAlphabet.size()];

    ItemReader reader(text);
    QStringList items;
    while (!reader.atEnd() && items.size() <= text.size() + 1)
        items << reader.next();
    const QStringList expected = referenceItems(text);
    FUZZ_CHECK(items == expected, "text %s\n  read      [%s]\n  reference [%s]", unitsOf(text).constData(),
               qPrintable(items.join(u'|')), qPrintable(expected.join(u'|')));
    return 0;
}
