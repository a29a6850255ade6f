#include "arrange/arrange_hex.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>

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

// The best of several runs of one size.
struct Timing {
    std::chrono::nanoseconds best = std::chrono::nanoseconds::max();
    qsizetype outputSize = 0;

    void run(const QString &text)
    {
        QElapsedTimer timer;
        timer.start();
        const QString arranged = arrangeHex(text);
        best = std::min(best, std::chrono::nanoseconds(timer.nsecsElapsed()));
        outputSize = arranged.size();
    }
};

double milliseconds(std::chrono::nanoseconds t)
{
    return std::chrono::duration<double, std::milli>(t).count();
}

} // namespace

int main()
{
    const QString small = dump(kMiB);
    const QString large = dump(4 * kMiB);

    // The sizes take turns, so that a busy spell of the machine falls on both.
    Timing smallTiming;
    Timing largeTiming;
    for (int run = 0; run < kRuns; ++run) {
        smallTiming.run(small);
        largeTiming.run(large);
    }
    const auto smallTime = smallTiming.best;
    const auto largeTime = largeTiming.best;
    const qsizetype smallOut = smallTiming.outputSize;
    const qsizetype largeOut = largeTiming.outputSize;

    std::printf("arrange 1MiB: %.2f ms (%lld characters out)\n", milliseconds(smallTime),
                static_cast<long long>(smallOut));
    std::printf("arrange 4MiB: %.2f ms (%lld characters out)\n", milliseconds(largeTime),
                static_cast<long long>(largeOut));
    std::printf("arrange 4MiB/1MiB ratio: %.2f\n",
                milliseconds(largeTime) / milliseconds(smallTime));
    return 0;
}
