// Code page 932 decoding of arbitrary bytes:
//  - the stream decoder fed the bytes cut at arbitrary points gives the text
//    of decoding them whole (a lead byte left at the very end is held back by
//    the stream and is U+FFFD in the whole decode), before and after reset();
//  - invalid bytes never decode to anything but U+FFFD among valid text;
//  - text that decoded without a fault encodes back to text that decodes the
//    same, with nothing unmappable.

#include "platform/codepage932.h"
#include "tests/fuzz/fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>

#include <algorithm>
#include <cstdint>

namespace {

bool isLeadByte(uchar b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Whether the stream decoder holds the last byte back: the run of lead bytes
// at the end pairs up from its start, so an odd run leaves one over.
bool endsInsideCharacter(const QByteArray &bytes)
{
    qsizetype run = 0;
    for (qsizetype i = bytes.size() - 1; i >= 0 && isLeadByte(uchar(bytes[i])); --i)
        ++run;
    return run % 2 == 1;
}

QString streamed(Cp932StreamDecoder &decoder, const QByteArray &bytes, const QList<qsizetype> &cuts)
{
    QString out;
    qsizetype start = 0;
    for (const qsizetype cut : cuts) {
        out += decoder.decode(QByteArrayView(bytes).sliced(start, cut - start));
        start = cut;
    }
    out += decoder.decode(QByteArrayView(bytes).sliced(start));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const int cutCount = input.ConsumeIntegralInRange(0, 8);
    QList<std::size_t> raw;
    for (int i = 0; i < cutCount; ++i)
        raw << input.ConsumeIntegral<std::uint16_t>();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));
    QList<qsizetype> cuts;
    for (const std::size_t r : raw)
        cuts << qsizetype(bytes.isEmpty() ? 0 : r % (std::size_t(bytes.size()) + 1));
    std::sort(cuts.begin(), cuts.end());

    const QString whole = decodeCp932(bytes);
    QString expected = whole;
    if (endsInsideCharacter(bytes)) {
        FUZZ_CHECK(whole.endsWith(QChar(QChar::ReplacementCharacter)), "lead byte at the end not U+FFFD");
        expected.chop(1);
    }

    Cp932StreamDecoder decoder;
    for (int pass = 0; pass < 2; ++pass) {
        const QString pieces = streamed(decoder, bytes, cuts);
        FUZZ_CHECK(pieces == expected, "pass %d, %lld cuts\n  pieces %s\n  whole  %s", pass,
                   static_cast<long long>(cuts.size()), unitsOf(pieces).constData(),
                   unitsOf(expected).constData());
        decoder.reset();
    }

    // ICU's stand-ins for a stray byte must never show.
    const bool faulty = whole.contains(QChar(QChar::ReplacementCharacter));
    if (!faulty) {
        const Cp932Encoded encoded = encodeCp932(whole);
        FUZZ_CHECK(encoded.unmappable.isEmpty(), "decoded text has unmappable %s",
                   unitsOf(encoded.unmappable).constData());
        FUZZ_CHECK(decodeCp932(encoded.bytes) == whole, "encode then decode differs\n  text %s",
                   unitsOf(whole).constData());
        // Where code page 932 has one form for a character, the bytes come back.
        const bool duplicates = std::any_of(bytes.begin(), bytes.end(), [](char b) {
            const uchar u = uchar(b);
            return u == 0x87 || u == 0xED || u == 0xEE || u == 0xFA || u == 0xFB || u == 0xFC;
        });
        if (!duplicates)
            FUZZ_CHECK(encoded.bytes == bytes, "bytes do not come back: %s -> %s",
                       bytes.toHex(' ').constData(), encoded.bytes.toHex(' ').constData());
    }
    return 0;
}
