#include "arrange/arrange_hex.h"

#include "platform/number_text.h"

#include <QStringView>

#include <cmath>

namespace {

constexpr qsizetype kValuesPerLine = 16;
constexpr QStringView kChecksumMark = u"  :";
constexpr QStringView kLineEnd = u"\r\n";
// "  :", two digits and CR LF.
constexpr qsizetype kChecksumLength = 7;

// The sum as its last two hex digits, or as one digit while it is below 16.
// The sums are whole numbers, so the remainder by 256 is exact.
void appendChecksumDigits(QString &out, double sum)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // A field of hundreds of digits overflows the double; such a sum has no
    // low byte left and is written as 00.
    if (!std::isfinite(sum)) {
        out.append(u"00");
        return;
    }
    if (sum < 16) {
        out.append(QChar(kDigits[int(sum)]));
        return;
    }
    const int low = int(std::fmod(sum, 256.0));
    out.append(QChar(kDigits[low >> 4]));
    out.append(QChar(kDigits[low & 0xF]));
}

} // namespace

QString ArrangeHex(const QString &text)
{
    const QStringView all(text);
    const qsizetype n = all.size();

    QString out;
    out.reserve(n + all.count(u',') / kValuesPerLine * kChecksumLength);

    // The field is read as "&h" followed by its characters; the buffer keeps
    // its capacity from field to field.
    QString hexField = QStringLiteral("&h");
    qsizetype fieldStart = 0;
    qsizetype copiedUpTo = 0;
    qsizetype valueCount = 0;
    double sum = 0;

    for (qsizetype i = 0; i < n; ++i) {
        if (all[i] != u',')
            continue;
        hexField.truncate(2);
        hexField.append(all.sliced(fieldStart, i - fieldStart));
        sum += LeadingNumber(hexField);
        fieldStart = i + 1;
        if (++valueCount < kValuesPerLine)
            continue;
        out.append(all.sliced(copiedUpTo, i + 1 - copiedUpTo));
        out.append(kChecksumMark);
        appendChecksumDigits(out, sum);
        out.append(kLineEnd);
        copiedUpTo = i + 1;
        valueCount = 0;
        sum = 0;
    }
    out.append(all.sliced(copiedUpTo));
    return out;
}
