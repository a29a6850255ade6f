// The arrangement: taking out every inserted "  :XX\r\n" gives the dump back
// unchanged, one is inserted after each sixteenth comma and nowhere else, and
// each checksum is the low byte of the exact sum of its sixteen values (one
// digit while the sum is below 16), worked out here on the digits as text.

#include "arrange/arrange_hex.h"
#include "tests/fuzz/fuzz_check.h"

#include <QStringList>

#include <cstdint>

namespace {

const QString kAlphabet = QStringLiteral("0123456789ABCDEFabcdef,,,,  \r\nＦｆ０９gz,FFFFFFFFFFFFFFFF,");

char16_t ascii(char16_t c)
{
    if ((c >= u'０' && c <= u'９') || (c >= u'Ａ' && c <= u'Ｆ') || (c >= u'ａ' && c <= u'ｆ'))
        return char16_t(c - (u'０' - u'0'));
    return c;
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// A field's leading hex digits (white space skipped) without leading zeros.
QString significantDigits(QStringView field)
{
    QString digits;
    for (const QChar ch : field) {
        const char16_t c = ascii(ch.unicode());
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        if (hexValue(c) < 0)
            break;
        if (digits.isEmpty() && c == u'0')
            continue;
        digits += QChar(c);
    }
    return digits;
}

QString checksumText(const QList<QStringView> &fields)
{
    int low = 0;
    bool belowSixteen = true;
    int smallSum = 0;
    for (const QStringView field : fields) {
        const QString digits = significantDigits(field);
        const int n = int(digits.size());
        const int lastTwo = (n >= 2 ? hexValue(digits[n - 2].unicode()) * 16 : 0) +
            (n >= 1 ? hexValue(digits[n - 1].unicode()) : 0);
        low = (low + lastTwo) % 256;
        if (n > 1)
            belowSixteen = false;
        smallSum += lastTwo;
        if (smallSum >= 16)
            belowSixteen = false;
    }
    const QString hex = QString::number(low, 16).toUpper();
    if (belowSixteen)
        return hex;
    return hex.rightJustified(2, u'0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QString dump;
    for (std::size_t i = 0; i < size; ++i)
        dump += kAlphabet[data[i] % kAlphabet.size()];

    // The expected result, built by splitting at commas.
    QString expected;
    const QList<QStringView> fields = QStringView(dump).split(u',');
    QList<QStringView> line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        expected += fields[i];
        if (i + 1 == fields.size())
            break; // the text after the last comma is no value
        expected += u',';
        line << fields[i];
        if (line.size() == 16) {
            expected += QStringLiteral("  :") + checksumText(line) + QStringLiteral("\r\n");
            line.clear();
        }
    }
    const QString arranged = arrangeHex(dump);
    FUZZ_CHECK(arranged == expected, "dump %s\n  arranged %s\n  expected %s", qPrintable(dump),
               qPrintable(arranged), qPrintable(expected));
    return 0;
}
