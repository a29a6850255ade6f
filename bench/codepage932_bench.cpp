// Measures the code page 932 conversions against plain QStringEncoder and
// QStringDecoder on the same text in the same run: clean text, text with one
// fault in the middle, and a stream read in small pieces as the serial line
// delivers it. Prints each time as a ratio to its reference.

#include "platform/codepage932.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRounds = 7;

// The best of several rounds, in milliseconds: the least disturbed by other
// work on a shared machine.
double bestMs(const std::function<qsizetype()> &work)
{
    double best = 1e300;
    qsizetype sink = 0;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        sink += work();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    if (sink == 42)
        std::puts("");
    return best;
}

void report(const char *what, double ms, double referenceMs)
{
    std::printf("%-44s %9.2f ms  reference %9.2f ms  ratio %5.2f\n", what, ms, referenceMs,
                ms / referenceMs);
}

QString sampleText(qsizetype characters)
{
    const QString line = QStringLiteral("受信データ 0A,1F,FF,3C ＰＣ２００１ ｶﾀｶﾅ ～①髙 plain ASCII text\r\n");
    QString text;
    text.reserve(characters + line.size());
    while (text.size() < characters)
        text += line;
    return text;
}

} // namespace

int main()
{
    const QString clean = sampleText(4'000'000);
    QString oneFault = clean;
    oneFault.insert(oneFault.size() / 2, QChar(0x301C));

    const double encodeReference = bestMs([&] {
        QStringEncoder encoder("Shift_JIS");
        return QByteArray(encoder.encode(clean)).size();
    });
    report("encodeCp932, clean text (4M characters)", bestMs([&] { return encodeCp932(clean).bytes.size(); }),
           encodeReference);
    report("encodeCp932, one unmappable character",
           bestMs([&] { return encodeCp932(oneFault).bytes.size(); }), encodeReference);

    const QByteArray bytes = encodeCp932(clean).bytes;
    QByteArray oneBadByte = bytes;
    oneBadByte.insert(oneBadByte.indexOf('\n', oneBadByte.size() / 2) + 1, '\x80');

    const double decodeReference = bestMs([&] {
        QStringDecoder decoder("Shift_JIS");
        return QString(decoder.decode(bytes)).size();
    });
    report("decodeCp932, clean bytes", bestMs([&] { return decodeCp932(bytes).size(); }), decodeReference);
    report("decodeCp932, one invalid byte", bestMs([&] { return decodeCp932(oneBadByte).size(); }),
           decodeReference);

    constexpr qsizetype kPiece = 64;
    const QByteArrayView received = QByteArrayView(bytes).first(400'000);
    const double streamReference = bestMs([&] {
        QStringDecoder decoder("Shift_JIS");
        qsizetype n = 0;
        for (qsizetype i = 0; i < received.size(); i += kPiece)
            n += QString(decoder.decode(received.sliced(i, std::min(kPiece, received.size() - i)))).size();
        return n;
    });
    report("Cp932StreamDecoder, 64-byte pieces", bestMs([&] {
               Cp932StreamDecoder decoder;
               qsizetype n = 0;
               for (qsizetype i = 0; i < received.size(); i += kPiece)
                   n += decoder.decode(received.sliced(i, std::min(kPiece, received.size() - i))).size();
               return n;
           }),
           streamReference);
    return 0;
}
