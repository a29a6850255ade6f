// The line-break joiner: text fed in pieces gives what the whole gives (a CR
// at the end of one piece and an LF at the start of the next are one break),
// and every break it makes is one CR LF, CR or LF of the input.

#include "main_window/line_break_joiner.h"
#include "tests/fuzz/fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>

#include <algorithm>
#include <cstdint>

namespace {

const QString kAlphabet = QStringLiteral("ab\r\n\r\r\n\n あ");

QString normalised(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int cutCount = input.ConsumeIntegralInRange(0, 12);
    QList<std::uint16_t> raw;
    for (int i = 0; i < cutCount; ++i)
        raw << input.ConsumeIntegral<std::uint16_t>();
    QString text;
    for (const char c : input.ConsumeRemainingBytesAsString())
        text += kAlphabet[uchar(c) % kAlphabet.size()];
    QList<qsizetype> cuts;
    for (const std::uint16_t r : raw)
        cuts << qsizetype(r % (text.size() + 1));
    std::sort(cuts.begin(), cuts.end());

    LineBreakJoiner whole;
    const QString all = whole.join(text);

    LineBreakJoiner pieces;
    QString joined;
    qsizetype start = 0;
    for (const qsizetype cut : cuts) {
        joined += pieces.join(QStringView(text).sliced(start, cut - start));
        start = cut;
    }
    joined += pieces.join(QStringView(text).sliced(start));
    FUZZ_CHECK(joined == all, "text %s\n  pieces %s\n  whole  %s", unitsOf(text).constData(),
               unitsOf(joined).constData(), unitsOf(all).constData());

    // Every break is a line separator: where paragraphs end is the area's.
    FUZZ_CHECK(!all.contains(u'\n'), "a paragraph end in %s", unitsOf(all).constData());
    QString breaks = all;
    breaks.replace(QChar::LineSeparator, u'\n');
    FUZZ_CHECK(breaks == normalised(text), "breaks of %s: %s", unitsOf(text).constData(),
               unitsOf(all).constData());
    return 0;
}
