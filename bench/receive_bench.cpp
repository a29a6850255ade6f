// How fast the program takes in a heavy receive, against draining the same
// bytes from the line with plain read(): the time until everything is shown
// (the text area and the status bar's count) and the processor time the
// window's thread spent meanwhile; how long its event loop stalls; the
// memory it holds per byte of a long receive; how long loading a file of each
// kind takes, and how often an idle program with its port open wakes.
// Prints ratios measured in this one run.
//
// The whole program is measured, as it runs: the main window, its status bar
// and menu, the log of the line's bytes and the record, wired by Program.
// At pseudo-terminal speed 1 MiB passes in about 15 ms, so the payloads that
// measure the throughput are 8 MiB and more: on less, a refresh deferred by
// a fraction of a second is all that would be measured.

#include "app/program.h"
#include "bench/bench_support.h"
#include "main_window/line_break_joiner.h"
#include "main_window/line_status_bar.h"
#include "main_window/main_window.h"
#include "main_window/receive_view.h"
#include "platform/clock.h"
#include "platform/codepage932.h"
#include "platform/qt_serial_port.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_notifier.h"
#include "tests/support/sample_bytes.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Steady = std::chrono::steady_clock;

// Processor seconds the calling thread has used.
double threadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The time a receive took and the processor time of the thread that took
// it in.
struct Taken {
    double seconds = 0;
    double cpuSeconds = 0;
};

// Reads the program's end of a fresh line with plain read() while a thread
// feeds the far end: the fastest the bytes can come in, and the least work
// taking them costs.
Taken plainDrain(const QByteArray &bytes)
{
    PtyPair pty;
    const int fd = ::open(pty.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    const auto start = Steady::now();
    const double cpuStart = threadCpuSeconds();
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
    Taken taken{std::chrono::duration<double>(Steady::now() - start).count(), threadCpuSeconds() - cpuStart};
    writer.join();
    ::close(fd);
    return taken;
}

// How long the event loop ran, and its longest stall meanwhile.
struct Timed : bench::EventLoopRun {
    double cpuSeconds = 0;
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

// The program on a fresh line, its main window shown.
struct ProgramOnALine {
    PtyPair pty;
    QtSerialPort port{pty.devicePath()};
    RecordingNotifier notifier;
    SteadyClock clock;
    SteadyTimer timer;
    Program program{port, notifier, clock, timer};
    MainWindow &form = program.mainWindow();

    ProgramOnALine() { form.show(); }
    ReceiveView *view() { return form.findChild<ReceiveView *>(QStringLiteral("receiveView")); }
    const QLabel *receivedCount() { return form.findChild<QLabel *>(QStringLiteral("lineReceived")); }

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

// Feeds the far end of a line into the program and waits until it has taken
// in every byte, put all of it into the area and shows the count.
Timed windowReceive(const QByteArray &bytes, const char *name, bool checkReadBack = true)
{
    ProgramOnALine on;
    PtyPair &pty = on.pty;
    on.form.openPort();
    ReceiveView *view = on.view();
    const QLabel *count = on.receivedCount();
    const QString shownCount = byteCountText(bytes.size());
    // A second handle on the program's end shows whether bytes still wait there.
    const int fd = ::open(pty.devicePath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    std::atomic<bool> written = false;
    const auto start = Steady::now();
    const double cpuStart = threadCpuSeconds();
    std::thread writer([&] {
        pty.write(bytes);
        written = true;
    });
    Timed result{bench::runEventLoopUntil(
        [&] {
            pollfd p{fd, POLLIN, 0};
            return written && view->isCaughtUp() && ::poll(&p, 1, 0) == 0 &&
                count->text().contains(shownCount);
        },
        start)};
    result.cpuSeconds = threadCpuSeconds() - cpuStart;
    writer.join();
    ::close(fd);
    if (checkReadBack)
        result.readsBack = on.readsBack(bytes, name);
    return result;
}

Timed windowLoad(const QByteArray &bytes, const char *name)
{
    ProgramOnALine on;
    ReceiveView *view = on.view();
    const auto start = Steady::now();
    on.form.setTextAreaText(decodeCp932(bytes));
    Timed result{bench::runEventLoopUntil([&] { return view->isCaughtUp(); }, start)};
    result.readsBack = on.readsBack(bytes, ("load " + std::string(name)).c_str());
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
    ProgramOnALine on;
    on.form.openPort();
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

constexpr int kMemoryMiB = 128;

// Sends `bytes` to the program's line and runs its event loop until every
// byte was read and shown, then lets the count and the drawing settle.
// False when the program did not take every byte.
bool receiveAndSettle(ProgramOnALine &on, const QByteArray &bytes)
{
    ReceiveView *view = on.view();
    const int fd = ::open(on.pty.devicePath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    std::atomic<bool> written = false;
    std::thread writer([&] {
        on.pty.write(bytes);
        written = true;
    });
    bench::runEventLoopUntil(
        [&] {
            pollfd p{fd, POLLIN, 0};
            return written && view->isCaughtUp() && ::poll(&p, 1, 0) == 0;
        },
        Steady::now());
    writer.join();
    ::close(fd);
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    return on.port.receivedBytes() == bytes.size();
}

// The resident memory the program gained per byte of `mib` MiB of text
// received, once everything is shown. Run in a process of its own
// ("memory"), so that no earlier case's freed memory hides any of it.
double residentPerByte(int mib)
{
    const QByteArray bytes = textLines(qsizetype(mib) << 20);
    // Warm up on another line: fonts, the converter, the driver.
    windowReceive(textLines(1 << 20), "warm-up", false);
    ProgramOnALine on;
    on.form.openPort();
    QCoreApplication::processEvents();
    const qint64 before = bench::statusField("VmRSS:");
    if (!receiveAndSettle(on, bytes))
        return -1;
    const qint64 after = bench::statusField("VmRSS:");
    return double(after - before) / double(bytes.size());
}

// Received text of three kinds, for what the area costs per character it
// holds: mostly kanji and kana (two bytes a character), short lines of
// letters, and one line without a break.
QByteArray heldText(const QByteArray &kind, qsizetype size)
{
    if (kind == "japanese")
        return repeatedTo(encodeCp932(u"日本語の受信テキストです。漢字と仮名の行が続きます ABC\r\n").bytes,
                          size);
    if (kind == "short")
        return repeatedTo("ab\r\n", size);
    return repeatedTo("0F,", size);
}

// The resident memory and the characters the area holds after `mib` MiB of
// `kind` received, in a process of its own ("held KIND MIB").
std::pair<qint64, qint64> residentHolding(const QByteArray &kind, int mib)
{
    const QByteArray bytes = heldText(kind, qsizetype(mib) << 20);
    ProgramOnALine on;
    on.form.openPort();
    QCoreApplication::processEvents();
    if (!receiveAndSettle(on, bytes))
        return {-1, -1};
    return {bench::statusField("VmRSS:"), on.view()->length()};
}

struct Case {
    const char *name;
    QByteArray bytes;
    double goal;    // the time against plain read(), at least
    double cpuGoal; // the processor time against plain read()'s, at most; 0: none
};

// One round of a case: the plain drain and the program in turn.
struct Round {
    Taken drain;
    Timed window;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // "memory [MIB]": the memory case alone, by default over kMemoryMiB.
    if (argc > 3 && QByteArray(argv[1]) == "held") {
        const auto [resident, characters] = residentHolding(argv[2], QByteArray(argv[3]).toInt());
        std::printf("%lld %lld\n", static_cast<long long>(resident), static_cast<long long>(characters));
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "memory") {
        std::printf("%.4f\n", residentPerByte(argc > 2 ? QByteArray(argv[2]).toInt() : kMemoryMiB));
        return 0;
    }

    const Case cases[] = {
        {"32 MiB of text lines", textLines(32 << 20), 0.75, 2.2},
        {"8 MiB of random bytes", randomBytes(8 << 20, 13), 0.6, 3.0},
        {"1 MiB of \"0F,\" without a break", repeatedTo("0F,", 1 << 20), 0.1, 0},
        {"256 KiB of one letter", repeatedTo("A", 256 << 10), 0.05, 0},
    };

    // Warm up: fonts, the pseudo-terminal driver, the converter.
    windowReceive(textLines(1 << 20), "warm-up");

    // With an argument, receives only the payload whose name holds it, ten
    // times over (or as often as a second argument says): a run to profile;
    // "load" loads 1 and 4 MiB of one letter.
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
        const int times = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 10;
        for (const Case &c : cases) {
            if (!QByteArray(c.name).contains(wanted))
                continue;
            for (int i = 0; i < times; ++i) {
                const Timed run = windowReceive(c.bytes, c.name, false);
                std::printf("receive %s: %.3f s, %.3f s of processor time\n", c.name, run.seconds,
                            run.cpuSeconds);
            }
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
    // The reference drain and the program take turns, and each figure is the
    // median of the rounds' ratios, so that a busy spell of the machine falls
    // on both sides of a ratio alike; the stall is the longest of any round.
    constexpr int kRounds = 5;
    for (const Case &c : cases) {
        std::vector<Round> rounds;
        for (int i = 0; i < kRounds; ++i) {
            Round round;
            round.drain = plainDrain(c.bytes);
            // Reading the area back copies all of it: once is enough.
            round.window = windowReceive(c.bytes, c.name, i == 0);
            rounds.push_back(round);
        }
        std::vector<double> drains, windows, speeds, cpus, cpuRatios;
        Timed window;
        for (const Round &r : rounds) {
            drains.push_back(r.drain.seconds);
            windows.push_back(r.window.seconds);
            speeds.push_back(r.drain.seconds / r.window.seconds);
            cpus.push_back(r.window.cpuSeconds);
            cpuRatios.push_back(r.window.cpuSeconds / r.drain.cpuSeconds);
            window.longestStallMs = std::max(window.longestStallMs, r.window.longestStallMs);
            window.readsBack = window.readsBack && r.window.readsBack;
        }
        longestStall = std::max(longestStall, window.longestStallMs);
        report.section(std::string("receive ") + c.name + ", median of " + std::to_string(kRounds));
        report.figure("plain read()", bench::median(drains), "%.3f", "s");
        report.figure("program", bench::median(windows), "%.3f", "s");
        report.figure("program against plain read()", bench::median(speeds), "%.3f", "x",
                      bench::Goal::atLeast(c.goal));
        if (c.cpuGoal > 0) {
            report.figure("program's processor time", bench::median(cpus), "%.3f", "s");
            report.figure("processor time against plain read()'s", bench::median(cpuRatios), "%.2f", "x",
                          bench::Goal::atMost(c.cpuGoal));
        }
        report.figure("longest stall", window.longestStallMs, "%.1f", "ms", stallGoal);
        checkReadBack(window, std::string("receive ") + c.name);
    }

    // Growth, as the best of three of each size.
    const QByteArray text8Bytes = textLines(8 << 20);
    const std::vector<double> text = bench::bestInTurns(
        3, [&] { return windowReceive(text8Bytes, "8 MiB of text lines", false).seconds; },
        [&] { return windowReceive(cases[0].bytes, cases[0].name, false).seconds; });
    report.section("receive text lines, best of 3");
    report.figure("32 MiB / 8 MiB time", text[1] / text[0], "%.2f", "", bench::Goal::atMost(4.5));

    // Each in a process of its own, so that the memory this one freed
    // cannot hide any of it. What is held: the text area's document, what
    // waits for it, and the log of the line's bytes, which keeps the last
    // 64 MiB of them.
    std::vector<double> perByte;
    for (int i = 0; i < kRounds; ++i) {
        QProcess memory;
        memory.start(QCoreApplication::applicationFilePath(), {QStringLiteral("memory")});
        memory.waitForFinished(-1);
        bool read = false;
        const double figure = memory.readAllStandardOutput().trimmed().toDouble(&read);
        if (read && figure >= 0)
            perByte.push_back(figure);
    }
    report.section("memory after " + std::to_string(kMemoryMiB) + " MiB of text lines, median of " +
                   std::to_string(kRounds));
    if (perByte.size() == std::size_t(kRounds))
        report.figure("resident growth per byte received", bench::median(perByte), "%.2f", "B",
                      bench::Goal::atMost(2.5));
    else
        report.failed("resident growth per byte received", "a receive did not run to its end");

    // What the area costs per character it holds, from two sizes of each
    // kind (the log of the line's bytes is full at both), and the whole
    // program's resident memory when the area reaches its bound.
    report.section("memory per character held, from 64 and 128 MiB received");
    for (const char *kind : {"japanese", "short", "unbroken"}) {
        auto held = [&](int mib) {
            QProcess run;
            run.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("held"), QString::fromLatin1(kind), QString::number(mib)});
            run.waitForFinished(-1);
            const QList<QByteArray> fields = run.readAllStandardOutput().trimmed().split(' ');
            return fields.size() == 2 ? std::pair{fields[0].toLongLong(), fields[1].toLongLong()}
                                      : std::pair<qint64, qint64>{-1, -1};
        };
        const auto small = held(64);
        const auto large = held(128);
        if (small.first < 0 || large.first < 0 || large.second <= small.second) {
            report.failed(std::string(kind) + " text", "a receive did not run to its end");
            continue;
        }
        const double perCharacter = double(large.first - small.first) / double(large.second - small.second);
        const double atBound =
            double(large.first) + perCharacter * double(MainWindow::kReceivedTextLimit - large.second);
        report.figure(std::string(kind) + " text, per character", perCharacter, "%.2f", "B");
        report.figure(std::string(kind) + " text, resident at the area's bound", atBound / double(1 << 20),
                      "%.0f", "MiB", bench::Goal::below(1024));
    }

    const Case loads[] = {
        {"text lines", textLines(1 << 20), 0, 0},
        {"random bytes", randomBytes(1 << 20, 13), 0, 0},
        {"\"0F,\" without a break", repeatedTo("0F,", 1 << 20), 0, 0},
        {"one letter", repeatedTo("A", 1 << 20), 0, 0},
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
