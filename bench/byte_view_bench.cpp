// The window "受信データ" under a heavy receive: how long its event loop stalls
// while 16 MiB of random bytes arrive over a pseudo-terminal, how fast they
// come in with the window open against the same receive with it closed, and
// how much memory the log and the window take per byte they hold. Prints
// ratios measured in this one run.

#include "bench/bench_support.h"
#include "byte_view/byte_log.h"
#include "byte_view/byte_table_model.h"
#include "byte_view/byte_view_window.h"
#include "platform/qt_serial_port.h"
#include "tests/support/pty_pair.h"
#include "tests/support/sample_bytes.h"

#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Steady = std::chrono::steady_clock;

// How long the event loop ran, and its longest stall meanwhile.
struct Timed : bench::EventLoopRun {
    bool complete = true;
    // From the last byte taken in to the window showing it.
    double catchUpMs = 0;
};

// A port on a fresh line that takes every byte as it arrives, as the
// program does, into the log; with `viewOpen` the window shows the log.
Timed receive(const QByteArray &bytes, bool viewOpen)
{
    PtyPair pty;
    QtSerialPort port(pty.devicePath());
    SteadyClock clock;
    ByteLog log(clock);
    QObject::connect(&port, &SerialPort::inputWaiting, &port, [&port] { port.inputBytes(); });
    QObject::connect(&port, &SerialPort::bytesReceived, &log,
                     [&log](const QByteArray &got) { log.append(ByteDirection::Received, got); });
    ByteViewWindow window(log);
    if (viewOpen)
        window.openWindow();
    if (const Result opened = port.setPortOpen(true); !opened)
        qFatal("cannot open the pseudo-terminal: %s", qPrintable(opened.detail()));

    std::atomic<bool> written = false;
    const auto start = Steady::now();
    std::thread writer([&] {
        pty.write(bytes);
        written = true;
    });
    // The receive ends when the last byte is in the log; the window shows it
    // with its next batch, at most one gap later.
    Timed result{bench::runEventLoopUntil(
        [&] { return written && log.totalBytes(ByteDirection::Received) == bytes.size(); }, start)};
    writer.join();
    result.complete = log.totalBytes(ByteDirection::Received) == bytes.size();
    if (viewOpen) {
        const auto received = Steady::now();
        const bench::EventLoopRun shown =
            bench::runEventLoopUntil([&] { return window.model()->rowCount() == log.rowCount(); }, received);
        result.catchUpMs = shown.seconds * 1000;
        result.longestStallMs = std::max(result.longestStallMs, shown.longestStallMs);
    }
    return result;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

struct Memory {
    double perByteFull = 0;  // when the log first holds its bound
    double perByteLater = 0; // after as much again went past the bound
    double catchUpStallMs = 0;
};

// The log with its window open takes reads of 4 KiB up to its bound and as
// much again past it; the resident growth is divided by the bytes held.
Memory memoryPerByte()
{
    const QByteArray source = randomBytes(1 << 20, 29);
    SteadyClock clock;
    ByteLog log(clock);
    ByteViewWindow window(log);
    window.openWindow();
    QCoreApplication::processEvents();
    const qint64 before = residentBytes();
    Memory memory;
    auto feed = [&](qint64 count) {
        for (qint64 fed = 0; fed < count; fed += 4096) {
            log.append(ByteDirection::Received, QByteArrayView(source).sliced((fed % source.size()), 4096));
            if (fed % (qint64(4) << 20) == 0) {
                const auto start = Steady::now();
                QCoreApplication::processEvents();
                window.model()->catchUp();
                memory.catchUpStallMs =
                    std::max(memory.catchUpStallMs,
                             std::chrono::duration<double, std::milli>(Steady::now() - start).count());
            }
        }
        window.model()->catchUp();
        QCoreApplication::processEvents();
    };
    feed(log.bound());
    memory.perByteFull = double(residentBytes() - before) / double(log.heldBytes());
    feed(log.bound());
    memory.perByteLater = double(residentBytes() - before) / double(log.heldBytes());
    return memory;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QByteArray bytes = randomBytes(16 << 20, 13);
    receive(randomBytes(1 << 20, 5), true); // warm up

    // "open" or "closed" repeats only that receive ten times: a run to profile.
    if (argc > 1) {
        const bool viewOpen = QByteArray(argv[1]) == "open";
        for (int i = 0; i < 10; ++i)
            std::printf("receive, window %s: %.3f s\n", viewOpen ? "open" : "closed",
                        receive(bytes, viewOpen).seconds);
        return 0;
    }

    bench::Report report("byte_view_bench");
    constexpr int kRounds = 7;
    Timed open;
    Timed closed;
    const std::vector<double> best = bench::bestInTurns(
        kRounds,
        [&] {
            const Timed run = receive(bytes, false);
            closed.longestStallMs = std::max(closed.longestStallMs, run.longestStallMs);
            closed.complete = closed.complete && run.complete;
            return run.seconds;
        },
        [&] {
            const Timed run = receive(bytes, true);
            open.longestStallMs = std::max(open.longestStallMs, run.longestStallMs);
            open.complete = open.complete && run.complete;
            open.catchUpMs = std::max(open.catchUpMs, run.catchUpMs);
            return run.seconds;
        });
    report.section("receive 16 MiB of random bytes, best of " + std::to_string(kRounds));
    report.figure("window closed", best[0], "%.3f", "s");
    report.figure("window open", best[1], "%.3f", "s");
    report.figure("open against closed", best[0] / best[1], "%.3f", "x", bench::Goal::atLeast(0.8));
    report.figure("longest stall, window open", open.longestStallMs, "%.1f", "ms", bench::Goal::atMost(50));
    report.figure("longest stall, window closed", closed.longestStallMs, "%.1f", "ms");
    report.figure("longest wait from the last byte to its row shown", open.catchUpMs, "%.1f", "ms");
    if (!open.complete || !closed.complete)
        report.failed("receive", "the log did not take in every byte");

    const Memory memory = memoryPerByte();
    report.section("memory, the window open over 64 MiB held");
    report.figure("resident growth per byte held", memory.perByteFull, "%.2f", "B", bench::Goal::atMost(2));
    report.figure("the same after 64 MiB more went past the bound", memory.perByteLater, "%.2f", "B",
                  bench::Goal::atMost(2));
    report.figure("longest batch over millions of rows", memory.catchUpStallMs, "%.1f", "ms",
                  bench::Goal::atMost(50));
    return report.finish();
}
