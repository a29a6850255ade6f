#include "arrange/arrange_hex.h"

#include "platform/number_text.h"

#include <QStringView>

#include <algorithm>

namespace {

constexpr qsizetype kValuesPerLine = 16;
constexpr QStringView kChecksumMark = u"  :";
constexpr QStringView kLineEnd = u"\r\n";
// "  :", two digits and CR LF.
constexpr qsizetype kChecksumLength = 7;

// The checksum as its last two hex digits, or as one digit while the whole
// sum is below 16.
void appendChecksumDigits(QString &out, unsigned lowByte, bool belowSixteen)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    if (belowSixteen) {
        out.append(QChar(kDigits[lowByte]));
        return;
    }
    out.append(QChar(kDigits[lowByte >> 4]));
    out.append(QChar(kDigits[lowByte & 0xF]));
}

// The sum of a line's values, kept only as far as the checksum needs it: the
// low byte of a sum is the low byte of the sum of the values' low bytes, so it
// stays exact however wide the values are.
class LineSum
{
public:
    void add(const HexDigits &value)
    {
        m_lowByte = (m_lowByte + unsigned(value.low & 0xFF)) & 0xFF;
        // Saturates at 16: only "below 16 or not" is asked.
        const quint64 capped = value.wider ? 16 : std::min<quint64>(value.low, 16);
        m_capped = std::min<quint64>(m_capped + capped, 16);
    }
    unsigned lowByte() const { return m_lowByte; }
    bool belowSixteen() const { return m_capped < 16; }

private:
    unsigned m_lowByte = 0;
    quint64 m_capped = 0;
};

} // namespace

QString arrangeHex(const QString &text)
{
    const QStringView all(text);
    const qsizetype n = all.size();

    QString out;
    out.reserve(n + all.count(u',') / kValuesPerLine * kChecksumLength);

    qsizetype fieldStart = 0;
    qsizetype copiedUpTo = 0;
    qsizetype valueCount = 0;
    LineSum sum;

    for (qsizetype i = 0; i < n; ++i) {
        if (all[i] != u',')
            continue;
        // Each field is read as hexadecimal digits, as "&h" and the field would be.
        sum.add(leadingHexDigits(all.sliced(fieldStart, i - fieldStart)));
        fieldStart = i + 1;
        if (++valueCount < kValuesPerLine)
            continue;
        out.append(all.sliced(copiedUpTo, i + 1 - copiedUpTo));
        out.append(kChecksumMark);
        appendChecksumDigits(out, sum.lowByte(), sum.belowSixteen());
        out.append(kLineEnd);
        copiedUpTo = i + 1;
        valueCount = 0;
        sum = LineSum();
    }
    out.append(all.sliced(copiedUpTo));
    return out;
}
