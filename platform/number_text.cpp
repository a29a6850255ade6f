#include "platform/number_text.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

QString signedNumberText(qint64 n)
{
    const QString digits = QString::number(n);
    return n < 0 ? digits : QLatin1Char(' ') + digits;
}

namespace {

// U+FF01..U+FF5E are the full-width forms of ASCII 0x21..0x7E, in the same order.
constexpr char16_t kFullWidthOffset = u'０' - u'0';

// Walks a text the way the number reader sees it: white space is invisible
// wherever it stands, and full-width digits and hex letters stand for their
// ASCII forms (the delay field's default is a full-width "８").
class NumberCursor
{
public:
    explicit NumberCursor(QStringView text) : m_text(text) { }

    // The next visible character in its ASCII form, or 0 at the end.
    char16_t peek()
    {
        skipWhiteSpace();
        if (m_pos >= m_text.size())
            return 0;
        const char16_t c = m_text[m_pos].unicode();
        if ((c >= u'０' && c <= u'９') || (c >= u'Ａ' && c <= u'Ｆ') || (c >= u'ａ' && c <= u'ｆ'))
            return char16_t(c - kFullWidthOffset);
        return c;
    }

    void advance() { ++m_pos; }

private:
    void skipWhiteSpace()
    {
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
                return;
            ++m_pos;
        }
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

bool isDecimalDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

std::optional<int> hexDigitValue(char16_t c)
{
    if (isDecimalDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return std::nullopt;
}

// Hex after "&h" has no sign and no width: "&hFFFF" is 65535, not -1. A
// number too large for a double reads as the largest one. Nothing without a
// digit.
std::optional<double> readHex(NumberCursor &cursor)
{
    double value = 0;
    bool any = false;
    while (const auto digit = hexDigitValue(cursor.peek())) {
        value = value * 16 + *digit;
        cursor.advance();
        any = true;
    }
    if (!any)
        return std::nullopt;
    return std::isfinite(value) ? value : std::numeric_limits<double>::max();
}

// The digits are gathered into plain ASCII and converted in one step, so a
// fraction such as 0.1 is the nearest double rather than a sum of rounded parts.
// Nothing without a digit.
std::optional<double> readDecimal(NumberCursor &cursor)
{
    QVarLengthArray<char, 64> digits;
    if (cursor.peek() == u'-' || cursor.peek() == u'+') {
        digits.append(char(cursor.peek()));
        cursor.advance();
    }
    bool any = false;
    bool wholePart = false; // a digit other than 0 before the point
    while (isDecimalDigit(cursor.peek())) {
        wholePart = wholePart || cursor.peek() != u'0';
        digits.append(char(cursor.peek()));
        cursor.advance();
        any = true;
    }
    if (cursor.peek() == u'.') {
        digits.append('.');
        cursor.advance();
        while (isDecimalDigit(cursor.peek())) {
            digits.append(char(cursor.peek()));
            cursor.advance();
            any = true;
        }
    }
    if (!any)
        return std::nullopt;

    const char *first = digits.data();
    if (*first == '+')
        ++first;
    double value = 0;
    const auto [end, failure] = std::from_chars(first, digits.data() + digits.size(), value);
    // Out of range is either too large (a whole part of 309 digits or more),
    // which reads as the largest double, or too small, which reads as 0.
    if (failure == std::errc::result_out_of_range) {
        const double largest = std::numeric_limits<double>::max();
        return wholePart ? (digits.front() == '-' ? -largest : largest) : 0.0;
    }
    return value == 0 ? 0.0 : value; // "-0" reads as plain 0
}

} // namespace

double leadingNumber(QStringView text)
{
    return leadingNumberIfAny(text).value_or(0);
}

std::optional<double> leadingNumberIfAny(QStringView text)
{
    NumberCursor cursor(text);
    if (cursor.peek() == u'&') {
        cursor.advance();
        const char16_t marker = cursor.peek();
        if (marker != u'h' && marker != u'H')
            return std::nullopt;
        cursor.advance();
        return readHex(cursor);
    }
    return readDecimal(cursor);
}

HexDigits leadingHexDigits(QStringView text)
{
    NumberCursor cursor(text);
    HexDigits value;
    while (const auto digit = hexDigitValue(cursor.peek())) {
        value.wider = value.wider || (value.low >> 60) != 0;
        value.low = value.low << 4 | quint64(*digit);
        cursor.advance();
    }
    return value;
}
