// How fast the program records a heavy receive to a file, against a plain
// read() → write() loop from the same kind of line into the same kind of
// file, and how long the window's event loop stalls meanwhile. Prints ratios
// measured in this one run.

#include "app/record_command.h"
#include "bench/bench_support.h"
#include "main_window/main_window.h"
#include "platform/line_record.h"
#include "platform/qt_serial_port.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_notifier.h"
#include "tests/support/sample_bytes.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype kSize = qsizetype(64) << 20;

bool fileHolds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

// A thread feeds the far end of a fresh line; the program's end is read with
// plain read() and every piece written to the file with plain write().
double plainCopySeconds(const QByteArray &bytes, const QString &path)
{
    PtyPair pty;
    const int in = ::open(pty.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    const int out =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const auto start = Clock::now();
    std::thread writer([&] { pty.write(bytes); });
    qsizetype got = 0;
    char buf[65536];
    while (got < bytes.size()) {
        pollfd p{in, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n <= 0)
            break;
        if (::write(out, buf, size_t(n)) != n)
            break;
        got += n;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    ::close(in);
    ::close(out);
    return got == bytes.size() ? seconds : 1e9;
}

struct Timed {
    double seconds = 0;
    double longestStallMs = 0;
    bool exact = false;
};

// The main window on a fresh line, in binary mode, with a record running:
// the program's own path from the line to the file. Without `path`, the same
// window with no record, until the port has taken every byte: what the
// window costs before the record adds its own.
Timed windowRecord(const QByteArray &bytes, const QString &path)
{
    PtyPair pty;
    QtSerialPort port(pty.devicePath());
    RecordingNotifier notifier;
    MainWindow window(port, notifier);
    RecordCommand command(port, window, notifier);
    window.show();
    window.findChild<QCheckBox *>(QStringLiteral("Check1"))->setChecked(true);
    window.openPort();
    if (!path.isEmpty())
        if (const Result started = command.start(path, LineRecord::Opening::Replace); !started)
            qFatal("cannot start the record: %s", qPrintable(started.detail()));
    const LineRecord *record = command.record();
    auto done = [&] {
        return record ? record->written() >= bytes.size() : port.receivedBytes() >= bytes.size();
    };

    Timed result;
    const auto start = Clock::now();
    std::thread writer([&] { pty.write(bytes); });
    const bench::EventLoopRun run = bench::runEventLoopUntil(done, start);
    result.seconds = run.seconds;
    result.longestStallMs = run.longestStallMs;
    writer.join();
    command.stop();
    result.exact = path.isEmpty() || fileHolds(path, bytes);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString plainPath = dir.filePath(QStringLiteral("plain.bin"));
    const QString recordPath = dir.filePath(QStringLiteral("record.bin"));
    const QByteArray bytes = randomBytes(kSize, 29);

    // Warm up: the pseudo-terminal driver, the file system's cache.
    windowRecord(bytes.first(4 << 20), recordPath);

    bench::Report report("record_bench");
    constexpr int kRounds = 3;
    Timed window;
    window.exact = true;
    const std::vector<double> best = bench::bestInTurns(
        kRounds, [&] { return plainCopySeconds(bytes, plainPath); },
        [&] {
            const Timed run = windowRecord(bytes, recordPath);
            window.longestStallMs = std::max(window.longestStallMs, run.longestStallMs);
            window.exact = window.exact && run.exact;
            return run.seconds;
        },
        [&] { return windowRecord(bytes, QString()).seconds; });
    report.section("64 MiB of random bytes into a file, best of " + std::to_string(kRounds));
    report.figure("plain read() → write()", best[0], "%.3f", "s");
    report.figure("record", best[1], "%.3f", "s");
    report.figure("record against plain read() → write()", best[0] / best[1], "%.3f", "x",
                  bench::Goal::atLeast(0.8));
    report.figure("the window without a record, for comparison", best[2], "%.3f", "s");
    report.figure("longest stall", window.longestStallMs, "%.1f", "ms", bench::Goal::atMost(50));
    if (!window.exact)
        report.failed("record", "the file does not hold exactly the bytes sent");
    return report.finish();
}
