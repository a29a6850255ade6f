// How fast the main window takes in a heavy receive, against draining the same
// bytes from the line with plain read(), how long its event loop stalls
// meanwhile, how long loading a file of each kind takes, and how often an idle
// program with its port open wakes. Prints ratios measured in this one run.

#include "bench/bench_support.h"
#include "main_window/line_break_joiner.h"
#include "main_window/main_window.h"
#include "main_window/receive_view.h"
#include "platform/codepage932.h"
#include "platform/qt_serial_port.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_notifier.h"
#include "tests/support/sample_bytes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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

using Clock = std::chrono::steady_clock;

// Reads the program's end of a fresh line with plain read() while a thread
// feeds the far end: the fastest the bytes can come in.
double plainDrainSeconds(const QByteArray &bytes)
{
    PtyPair pty;
    const int fd = ::open(pty.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    const auto start = Clock::now();
    std::thread writer([&] { pty.write(bytes); });
    qsizetype got = 0;
    char buf[65536];
    while (got < bytes.size()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got += n;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    ::close(fd);
    return seconds;
}

// How long the event loop ran, and its longest stall meanwhile.
struct Timed : bench::EventLoopRun {
    bool readsBack = true; // the area holds what was received or loaded
};

// The area's text as reading it must give: every break CR LF.
QString expectedText(const QByteArray &bytes)
{
    LineBreakJoiner joiner;
    QString out;
    for (const QChar ch : joiner.join(decodeCp932(bytes))) {
        if (ch == u'\n' || ch == QChar::LineSeparator)
            out += u"\r\n";
        else
            out += ch;
    }
    return out;
}

// The main window on a fresh line, shown, its port closed.
struct WindowOnALine {
    PtyPair pty;
    QtSerialPort port{pty.devicePath()};
    RecordingNotifier notifier;
    MainWindow form{port, notifier};

    WindowOnALine() { form.show(); }
    ReceiveView *view() { return form.findChild<ReceiveView *>(QStringLiteral("receiveView")); }

    // Whether the area reads back `bytes` as received or loaded; says so
    // when it does not.
    bool readsBack(const QByteArray &bytes, const char *what)
    {
        const bool same = form.textAreaText() == expectedText(bytes);
        if (!same)
            std::printf("warning: %s: the area does not read back what it was given\n", what);
        return same;
    }
};

// Feeds the far end of a line into the window and waits until it has taken
// in every byte and put all of it into the area.
Timed windowReceive(const QByteArray &bytes, const char *name)
{
    WindowOnALine window;
    PtyPair &pty = window.pty;
    window.form.openPort();
    ReceiveView *view = window.view();
    // A second handle on the program's end shows whether bytes still wait there.
    const int fd = ::open(pty.devicePath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    std::atomic<bool> written = false;
    const auto start = Clock::now();
    std::thread writer([&] {
        pty.write(bytes);
        written = true;
    });
    Timed result{bench::runEventLoopUntil(
        [&] {
            pollfd p{fd, POLLIN, 0};
            return written && view->isCaughtUp() && ::poll(&p, 1, 0) == 0;
        },
        start)};
    writer.join();
    ::close(fd);
    result.readsBack = window.readsBack(bytes, name);
    return result;
}

Timed windowLoad(const QByteArray &bytes, const char *name)
{
    WindowOnALine window;
    ReceiveView *view = window.view();
    const auto start = Clock::now();
    window.form.setTextAreaText(decodeCp932(bytes));
    Timed result{bench::runEventLoopUntil([&] { return view->isCaughtUp(); }, start)};
    result.readsBack = window.readsBack(bytes, ("load " + std::string(name)).c_str());
    return result;
}

long contextSwitches()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    long total = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
    }
    return total;
}

// Wakeups per second of the window with its port open and nothing arriving.
double idleWakeupsPerSecond()
{
    WindowOnALine window;
    window.form.openPort();
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    const long before = contextSwitches();
    QEventLoop idle;
    QTimer::singleShot(5000, &idle, &QEventLoop::quit);
    idle.exec();
    // The timer that ends the wait is one wakeup of its own.
    return double(contextSwitches() - before - 1) / 5.0;
}

struct Case {
    const char *name;
    QByteArray bytes;
    double goal;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const Case cases[] = {
        {"4 MiB of text lines", textLines(4 << 20), 0.3},
        {"1 MiB of random bytes", randomBytes(1 << 20, 13), 0.2},
        {"1 MiB of \"0F,\" without a break", repeatedTo("0F,", 1 << 20), 0.1},
        {"256 KiB of one letter", repeatedTo("A", 256 << 10), 0.05},
    };

    // Warm up: fonts, the pseudo-terminal driver, the converter.
    windowReceive(textLines(256 << 10), "warm-up");

    // With an argument, receives only the payload whose name holds it, ten
    // times over: a run to profile; "load" loads 1 and 4 MiB of one letter.
    if (argc > 1 && QByteArray(argv[1]) == "load") {
        for (int i = 0; i < 10; ++i) {
            const double one = windowLoad(repeatedTo("A", 1 << 20), "1 MiB").seconds;
            const double four = windowLoad(repeatedTo("A", 4 << 20), "4 MiB").seconds;
            std::printf("load one letter 1 MiB %.3f s, 4 MiB %.3f s: %.2f\n", one, four, four / one);
        }
        return 0;
    }
    if (argc > 1) {
        const QByteArray wanted(argv[1]);
        for (const Case &c : cases) {
            if (!QByteArray(c.name).contains(wanted))
                continue;
            for (int i = 0; i < 10; ++i)
                std::printf("receive %s: %.3f s\n", c.name, windowReceive(c.bytes, c.name).seconds);
        }
        return 0;
    }

    bench::Report report("receive_bench");
    const bench::Goal stallGoal = bench::Goal::atMost(50);
    const auto checkReadBack = [&](const Timed &timed, const std::string &name) {
        if (!timed.readsBack)
            report.failed(name, "the area does not read back what it was given");
    };
    double longestStall = 0;
    // The reference drain and the window take turns, and each figure is the
    // best of its rounds, so that a busy spell of the machine falls on both
    // alike; the stall is the longest of any round.
    constexpr int kRounds = 5;
    for (const Case &c : cases) {
        Timed window;
        const std::vector<double> best = bench::bestInTurns(
            kRounds, [&] { return plainDrainSeconds(c.bytes); },
            [&] {
                const Timed run = windowReceive(c.bytes, c.name);
                window.longestStallMs = std::max(window.longestStallMs, run.longestStallMs);
                window.readsBack = window.readsBack && run.readsBack;
                return run.seconds;
            });
        const double drain = best[0];
        window.seconds = best[1];
        longestStall = std::max(longestStall, window.longestStallMs);
        report.section(std::string("receive ") + c.name + ", best of " + std::to_string(kRounds));
        report.figure("plain read()", drain, "%.3f", "s");
        report.figure("window", window.seconds, "%.3f", "s");
        report.figure("window against plain read()", drain / window.seconds, "%.3f", "x",
                      bench::Goal::atLeast(c.goal));
        report.figure("longest stall", window.longestStallMs, "%.1f", "ms", stallGoal);
        checkReadBack(window, std::string("receive ") + c.name);
    }

    // Growth, as the best of three of each size.
    const QByteArray text1Bytes = textLines(1 << 20);
    const std::vector<double> text = bench::bestInTurns(
        3, [&] { return windowReceive(text1Bytes, "1 MiB of text lines").seconds; },
        [&] { return windowReceive(cases[0].bytes, cases[0].name).seconds; });
    report.section("receive text lines, best of 3");
    report.figure("4 MiB / 1 MiB time", text[1] / text[0], "%.2f", "", bench::Goal::atMost(4.5));

    const Case loads[] = {
        {"text lines", textLines(1 << 20), 0},
        {"random bytes", randomBytes(1 << 20, 13), 0},
        {"\"0F,\" without a break", repeatedTo("0F,", 1 << 20), 0},
        {"one letter", repeatedTo("A", 1 << 20), 0},
    };
    for (const Case &c : loads) {
        const Timed load = windowLoad(c.bytes, c.name);
        longestStall = std::max(longestStall, load.longestStallMs);
        report.section(std::string("load 1 MiB of ") + c.name);
        report.figure("time", load.seconds, "%.3f", "s", bench::Goal::below(1));
        report.figure("longest stall", load.longestStallMs, "%.1f", "ms", stallGoal);
        checkReadBack(load, std::string("load 1 MiB of ") + c.name);
    }
    // The best of three loads of each size: one load is a few slices, and a
    // shared machine stretches any one of them.
    const QByteArray letters4Bytes = repeatedTo("A", 4 << 20);
    const std::vector<double> letters = bench::bestInTurns(
        3, [&] { return windowLoad(letters4Bytes, "4 MiB of one letter").seconds; },
        [&] { return windowLoad(loads[3].bytes, "1 MiB of one letter").seconds; });
    report.section("load one letter, best of 3");
    report.figure("4 MiB / 1 MiB time", letters[0] / letters[1], "%.2f", "", bench::Goal::atMost(4.5));

    report.section("the whole run");
    report.figure("longest event loop stall in any case", longestStall, "%.1f", "ms", stallGoal);
    report.figure("idle with the port open", idleWakeupsPerSecond(), "%.1f", "wakeups/s",
                  bench::Goal::atMost(1));
    return report.finish();
}
