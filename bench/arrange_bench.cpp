#include "arrange/arrange_hex.h"
#include "bench/bench_support.h"

#include <QString>

// Times the arrangement of a received dump at two sizes. The cost must grow
// with the text, so the 4 MiB dump should take about four times the 1 MiB one.

namespace {

constexpr qsizetype kMiB = 1024 * 1024;
constexpr int kRuns = 15;

// A dump as the device sends it: "3F," values with a line break after every
// sixteenth, cut to the given size in bytes of text.
QString dump(qsizetype size)
{
    const QString line = QStringLiteral("3F,").repeated(16) + QStringLiteral("\r\n");
    QString text = line.repeated(size / line.size() + 1);
    text.truncate(size);
    return text;
}

} // namespace

int main()
{
    const QString small = dump(kMiB);
    const QString large = dump(4 * kMiB);

    // The best of several runs of each size, the sizes taking turns.
    qsizetype smallOut = 0;
    qsizetype largeOut = 0;
    const std::vector<double> best = bench::bestInTurns(
        kRuns, [&] { return bench::secondsOf([&] { smallOut = arrangeHex(small).size(); }); },
        [&] { return bench::secondsOf([&] { largeOut = arrangeHex(large).size(); }); });
    const double smallMs = best[0] * 1e3;
    const double largeMs = best[1] * 1e3;

    bench::Report report("arrange_bench");
    report.figure("arrange 1 MiB", smallMs, "%.2f", "ms");
    report.figure("arrange 1 MiB: characters out", double(smallOut), "%.0f", "");
    report.figure("arrange 4 MiB", largeMs, "%.2f", "ms");
    report.figure("arrange 4 MiB: characters out", double(largeOut), "%.0f", "");
    report.figure("arrange 4 MiB / 1 MiB time", largeMs / smallMs, "%.2f", "", bench::Goal::atMost(4.5));
    return report.finish();
}
