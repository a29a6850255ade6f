// Measures the code page 932 conversions against plain QStringEncoder and
// QStringDecoder on the same text in the same run: clean text, text with one
// fault in the middle, and a stream read in small pieces as the serial line
// delivers it. Prints each time as a ratio to its reference.

#include "bench/bench_support.h"
#include "platform/codepage932.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kRounds = 7;

// The best of several rounds, in milliseconds. What `work` returns is kept,
// so that the conversion it does cannot be left out.
template <typename Work> double bestMs(Work &&work)
{
    qsizetype sink = 0;
    const double best = bench::bestSeconds(kRounds, [&] { sink += work(); });
    if (sink == 42)
        std::puts("");
    return best * 1e3;
}

// A conversion's time, its reference's and the ratio; none of them has a goal.
void report(bench::Report &table, const char *what, double ms, const char *reference, double referenceMs)
{
    table.section(what);
    table.figure("time", ms, "%.2f", "ms");
    table.figure(std::string("reference: ") + reference, referenceMs, "%.2f", "ms");
    table.figure("ratio to the reference", ms / referenceMs, "%.2f", "");
}

QString sampleText(qsizetype characters)
{
    const QString line =
        QStringLiteral("受信データ 0A,1F,FF,3C ＰＣ２００１ ｶﾀｶﾅ ～①髙 plain ASCII text\r\n");
    QString text;
    text.reserve(characters + line.size());
    while (text.size() < characters)
        text += line;
    return text;
}

} // namespace

int main()
{
    bench::Report table("codepage932_bench");
    const QString clean = sampleText(4'000'000);
    QString oneFault = clean;
    oneFault.insert(oneFault.size() / 2, QChar(0x301C));

    const double encodeReference = bestMs([&] {
        QStringEncoder encoder("Shift_JIS");
        return QByteArray(encoder.encode(clean)).size();
    });
    report(table, "encodeCp932, clean text (4M characters)",
           bestMs([&] { return encodeCp932(clean).bytes.size(); }), "QStringEncoder", encodeReference);
    report(table, "encodeCp932, one unmappable character",
           bestMs([&] { return encodeCp932(oneFault).bytes.size(); }), "QStringEncoder", encodeReference);

    const QByteArray bytes = encodeCp932(clean).bytes;
    QByteArray oneBadByte = bytes;
    oneBadByte.insert(oneBadByte.indexOf('\n', oneBadByte.size() / 2) + 1, '\x80');

    const double decodeReference = bestMs([&] {
        QStringDecoder decoder("Shift_JIS");
        return QString(decoder.decode(bytes)).size();
    });
    report(table, "decodeCp932, clean bytes", bestMs([&] { return decodeCp932(bytes).size(); }),
           "QStringDecoder", decodeReference);
    report(table, "decodeCp932, one invalid byte", bestMs([&] { return decodeCp932(oneBadByte).size(); }),
           "QStringDecoder", decodeReference);

    constexpr qsizetype kPiece = 64;
    const QByteArrayView received = QByteArrayView(bytes).first(400'000);
    const double streamReference = bestMs([&] {
        QStringDecoder decoder("Shift_JIS");
        qsizetype n = 0;
        for (qsizetype i = 0; i < received.size(); i += kPiece)
            n += QString(decoder.decode(received.sliced(i, std::min(kPiece, received.size() - i)))).size();
        return n;
    });
    report(table, "Cp932StreamDecoder, 64-byte pieces", bestMs([&] {
               Cp932StreamDecoder decoder;
               qsizetype n = 0;
               for (qsizetype i = 0; i < received.size(); i += kPiece)
                   n += decoder.decode(received.sliced(i, std::min(kPiece, received.size() - i))).size();
               return n;
           }),
           "QStringDecoder in pieces", streamReference);
    return table.finish();
}
