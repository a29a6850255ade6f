// Measures the uploads over a pseudo-terminal with the real port and clock:
// how exact the paced pause is at the far end, next to a plain pacer on a
// second line in the same run and also while the window takes in a heavy
// receive, how much processor time the pacing takes, how long the event loop
// goes unanswered during it, and how fast the block upload goes next to plain
// write() of the same bytes in the same run.
//
// How the pacing figures are taken. Each case runs its rounds in pairs, one
// run with the ticker (a timer of the benchmark's own that wakes the event
// loop every 2 ms) and one without, and each figure is the best of the runs
// it comes from:
// - the gaps at the far end, the plain pacer's and the sender's, and the text
//   the window received: from every run;
// - the longest event-loop stall: from the runs with the ticker, the longest
//   gap between its wakeups;
// - the processor time of the process (the program's threads: the reader,
//   the plain pacer and the text feed are left out) and of the sending
//   thread: from the runs without it, so that they are the pacing's and the
//   window's own and not the ticker's 500 wakeups a second. The process's
//   time with the ticker is shown beside them.
// The window is on the screen, painted, before a run starts, as it is in the
// program before an upload; the event loop an upload runs in ends on its
// finished() signal, as the program's does, and nothing else of the
// benchmark wakes it.

#include "bench/bench_support.h"
#include "file_dialog/upload.h"
#include "main_window/main_window.h"

#include "platform/qt_serial_port.h"
#include "tests/support/pty_pair.h"
#include "tests/support/recording_notifier.h"
#include "tests/support/sample_bytes.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

using namespace std::chrono_literals;
using SteadyTime = std::chrono::steady_clock::time_point;

namespace {

constexpr std::chrono::milliseconds kTickerInterval{2};
// The text the window takes in during a pacing run that has a receive.
constexpr qsizetype kReceivedText = qsizetype(4) << 20;
// The rounds of each pacing case, each a run with the ticker and one
// without; see pacing().
constexpr int kPacingRounds = 3;

double cpuSeconds(clockid_t which)
{
    timespec ts{};
    clock_gettime(which, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Empties the far ends of one or more lines in a thread of its own until each
// has brought its count of bytes, noting when each read found data. One
// thread reads them all, so that a late wake-up of the reader falls on every
// line alike. When it keeps times it asks for real-time priority where the
// system grants it, so that such a wake-up is rare in the first place.
class Drain
{
public:
    struct Line {
        int fd = -1;
        qint64 count = 0;
    };

    Drain(const std::vector<Line> &lines, bool keepTimes)
        : m_far(lines.begin(), lines.end()), m_thread([this, keepTimes] { run(keepTimes); })
    {
        while (!m_reading.load())
            std::this_thread::yield();
    }
    ~Drain() { finish(); }

    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 received(size_t line = 0) const { return m_far[line].received; }
    // The processor time the reading took; valid once finished.
    double cpu() const { return m_cpu; }
    const std::vector<SteadyTime> &times(size_t line = 0) const { return m_far[line].times; }

private:
    struct Far {
        Far(const Line &line) : fd(line.fd), count(line.count) { }
        int fd;
        qint64 count;
        qint64 received = 0;
        std::vector<SteadyTime> times;
    };

    void run(bool keepTimes)
    {
        if (keepTimes) {
            sched_param priority{};
            priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
            pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
            for (Far &far : m_far)
                far.times.reserve(size_t(far.count));
        }
        std::vector<char> buffer(1 << 16);
        std::vector<pollfd> polls;
        std::vector<Far *> polled;
        const SteadyTime deadline = std::chrono::steady_clock::now() + 120s;
        m_reading = true;
        while (std::chrono::steady_clock::now() < deadline) {
            polls.clear();
            polled.clear();
            for (Far &far : m_far) {
                if (far.received < far.count) {
                    polls.push_back({far.fd, POLLIN, 0});
                    polled.push_back(&far);
                }
            }
            if (polls.empty())
                break;
            if (::poll(polls.data(), nfds_t(polls.size()), 50) <= 0)
                continue;
            const SteadyTime at = std::chrono::steady_clock::now();
            for (size_t i = 0; i < polls.size(); ++i) {
                if (!(polls[i].revents & POLLIN))
                    continue;
                Far &far = *polled[i];
                const ssize_t n = ::read(far.fd, buffer.data(), buffer.size());
                if (n <= 0)
                    continue;
                far.received += n;
                if (keepTimes)
                    far.times.insert(far.times.end(), size_t(n), at);
            }
        }
        m_cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    }

    std::vector<Far> m_far;
    double m_cpu = 0;
    std::atomic<bool> m_reading{false};
    std::thread m_thread;
};

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The reference the upload's pacing is judged against: the plainest pacer
// there is, a write() of one byte and a sleep of the delay, nothing else. It
// runs on a line of its own at the same time as the upload, so its far end
// shows what this machine gives any pacer at that moment. Returns the
// processor time it took.
double plainPacer(int fd, const QByteArray &bytes, std::chrono::nanoseconds delay)
{
    const timespec pause{time_t(delay.count() / 1'000'000'000), long(delay.count() % 1'000'000'000)};
    for (const char byte : bytes) {
        while (::write(fd, &byte, 1) < 0 && errno == EINTR) { }
        timespec left = pause;
        while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) { }
    }
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// Writes text to the far end of the program's line in a thread of its own,
// in even pieces spread over `span`, so that the window takes in text all
// through an upload rather than in one burst at its start.
class TextFeed
{
public:
    TextFeed(PtyPair &pty, QByteArray text, std::chrono::nanoseconds span)
        : m_thread([this, &pty, text = std::move(text), span] { run(pty, text, span); })
    { }
    ~TextFeed() { finish(); }

    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool done() const { return m_done; }
    // Whether every piece went to the line; valid once done().
    bool delivered() const { return m_delivered; }
    // The processor time the feed took; valid once done().
    double cpu() const { return m_cpu; }

private:
    static constexpr int kPieces = 256;

    void run(PtyPair &pty, const QByteArray &text, std::chrono::nanoseconds span)
    {
        const SteadyTime start = std::chrono::steady_clock::now();
        const qsizetype piece = (text.size() + kPieces - 1) / kPieces;
        bool delivered = true;
        for (int i = 0; i < kPieces && delivered; ++i) {
            std::this_thread::sleep_until(start + span * i / kPieces);
            delivered = pty.write(text.mid(i * piece, piece));
        }
        m_delivered = delivered;
        m_cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        m_done = true;
    }

    bool m_delivered = false;
    double m_cpu = 0;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Runs the event loop until `done`, asking it every few milliseconds, or
// until `limit` passed.
void runEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QEventLoop loop;
    QTimer check;
    check.setInterval(5ms);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    check.start();
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
}

// Notes that a widget was painted.
class PaintWatch final : public QObject
{
public:
    explicit PaintWatch(QWidget &widget) { widget.installEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    bool m_painted = false;
};

// Runs an upload to its end in the event loop, as the program does. The loop
// ends on the upload's finished(), so that nothing but the upload and the
// window wakes it meanwhile.
UploadOutcome runUpload(Upload &upload)
{
    std::optional<UploadOutcome> outcome;
    QEventLoop loop;
    QObject::connect(&upload, &Upload::finished, &loop, [&](const UploadOutcome &o) {
        outcome = o;
        loop.quit();
    });
    QTimer::singleShot(120s, &loop, &QEventLoop::quit);
    upload.start();
    if (!outcome)
        loop.exec();
    return outcome.value_or(
        UploadOutcome{-1, Failure{Cause::Other, QStringLiteral("did not end")}, false, std::nullopt});
}

// The goals of a pacing run; a figure without one is only shown.
struct PacingGoals {
    // The far end's p99 of gap minus delay, less the plain pacer's.
    std::optional<bench::Goal> farEndP99OverPlainMs;
    std::optional<bench::Goal> stallMs;
    std::optional<bench::Goal> processCpuPercent;
};

// The far end's gap minus delay of a paced run: min, median, p99 and max.
struct GapErrors {
    double min = 0;
    double median = 0;
    double p99 = 0;
    double max = 0;
};

GapErrors gapErrors(const std::vector<SteadyTime> &times, std::chrono::nanoseconds delay)
{
    std::vector<double> errorsMs;
    for (size_t i = 1; i < times.size(); ++i)
        errorsMs.push_back(milliseconds(times[i] - times[i - 1] - delay));
    if (errorsMs.empty())
        return {};
    return {bench::minimum(errorsMs), bench::median(errorsMs), bench::percentile(errorsMs, 0.99),
            bench::maximum(errorsMs)};
}

void reportGaps(bench::Report &report, const std::string &what, const GapErrors &errors)
{
    report.figure(what + ": min", errors.min, "%+.3f", "ms");
    report.figure(what + ": median", errors.median, "%+.3f", "ms");
    report.figure(what + ": p99", errors.p99, "%+.3f", "ms");
    report.figure(what + ": max", errors.max, "%+.3f", "ms");
}

// What one paced run measured.
struct PacingRun {
    GapErrors farEnd;
    GapErrors plainFarEnd; // the plain pacer's
    GapErrors sender;
    double receivedMiB = 0; // by the window during the upload
    bool ticking = false;   // the ticker ran: a stall, and processor time that includes its own
    double stallMs = 0;
    double processCpuPercent = 0;
    double threadCpuPercent = 0;
};

// A paced upload of `units` bytes with `delay`, the main window on the line
// as in the program, and beside it the plain pacer with the same bytes and
// delay on a second line, one reader timing both far ends. `receiving`: the
// window takes in 4 MiB of text meanwhile. `ticking`: the ticker runs in the
// event loop and the stall is measured. nullopt, with `why` set, when a run
// could not be measured.
std::optional<PacingRun> pacingRun(Clock::Duration delay, int units, bool receiving, bool ticking,
                                   std::string *why)
{
    PtyPair pty;
    PtyPair plainPty;
    QtSerialPort port(pty.devicePath());
    RecordingNotifier notifier;
    MainWindow window(port, notifier);
    const PaintWatch paint(window);
    window.show();
    if (pty.isValid())
        window.openPort();
    // The window is on the screen before the upload starts, as in the
    // program: its first painting is no part of the pacing's figures.
    runEventsUntil([&] { return paint.painted(); }, 5s);
    QCoreApplication::processEvents();
    const int plainFd =
        plainPty.isValid() ? ::open(plainPty.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY) : -1;
    if (!port.portOpen() || plainFd < 0) {
        if (plainFd >= 0)
            ::close(plainFd);
        *why = "cannot open a pseudo-terminal";
        return std::nullopt;
    }
    SteadyClock clock;
    SteadyTimer timer;
    const QByteArray file = randomBytes(units, 7);

    Drain drain({{pty.farFd(), units}, {plainPty.farFd(), units}}, true);
    const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const SteadyTime wall0 = std::chrono::steady_clock::now();
    double plainCpu = 0;
    std::thread plain([&] { plainCpu = plainPacer(plainFd, file, delay); });
    // The text comes over most of the upload and is all on the line a few
    // units before its end.
    std::optional<TextFeed> feed;
    if (receiving)
        feed.emplace(pty, textLines(kReceivedText), delay * units * 8 / 10);
    // The sender's own view: each unit after the first is asked for as the
    // pause of the one before begins, so the gaps from the second ask on are
    // the pauses plus the time to hand a byte over.
    std::vector<SteadyTime> asked;
    asked.reserve(size_t(units) + 1);
    const UnitSource bytes = byteUnits(bytesOf(file));
    const UnitSource next = [&](std::optional<Failure> *failure) {
        asked.push_back(std::chrono::steady_clock::now());
        return bytes(failure);
    };
    // A timer as a window would have one: the longest gap between its
    // events is the longest the program went without answering. Not started
    // in a run without it, whose longest stall stays 0.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(kTickerInterval);
    SteadyTime lastTick = wall0;
    std::chrono::steady_clock::duration longestStall{};
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const SteadyTime now = std::chrono::steady_clock::now();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    if (ticking)
        ticker.start();
    const std::unique_ptr<Upload> upload = pacedUpload(next, delay, {port, clock, timer});
    const UploadOutcome outcome = runUpload(*upload);
    ticker.stop();
    if (ticking)
        longestStall = std::max(longestStall, std::chrono::steady_clock::now() - lastTick);
    const double wall = seconds(std::chrono::steady_clock::now() - wall0);
    double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const double threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    const qint64 receivedMeanwhile = port.receivedBytes();
    plain.join();
    if (feed) {
        // Text still on the line when the upload ended is taken in first.
        runEventsUntil([&] { return feed->done(); }, 30s);
        feed->finish();
        cpu -= feed->cpu();
    }
    drain.finish();
    // The process's figure is the program's: the threads of the measurement
    // (the reader, the plain pacer, the feed) are left out.
    cpu -= plainCpu + drain.cpu();
    ::close(plainFd);

    if (!outcome.ok() || drain.received(0) != units) {
        *why = "failed after " + std::to_string(outcome.sent) +
            " units: " + (outcome.failure ? outcome.failure->detail : QString()).toStdString();
        return std::nullopt;
    }
    if (drain.received(1) != units) {
        *why = "the plain pacer's bytes did not all come";
        return std::nullopt;
    }
    if (feed && !feed->delivered()) {
        *why = "the window did not take in the text";
        return std::nullopt;
    }
    if (!asked.empty())
        asked.erase(asked.begin());
    return PacingRun{gapErrors(drain.times(0), delay),
                     gapErrors(drain.times(1), delay),
                     gapErrors(asked, delay),
                     double(receivedMeanwhile) / double(1 << 20),
                     ticking,
                     milliseconds(longestStall),
                     100.0 * cpu / wall,
                     100.0 * threadCpu / wall};
}

// Pacing with the delay field `field`, as the best of kPacingRounds rounds,
// each a run with the ticker and one without, taking turns: a busy spell of
// the machine only ever makes a figure worse, and the program and the plain
// pacer take each run together. Each figure is that of the run best for it
// among the runs it comes from: the gaps (the far end's, the plain pacer's,
// the sender's) and the text received from every run, the stall from the
// runs with the ticker, the processor time of the process and of the sending
// thread from those without it. The far end's and the plain pacer's can come
// from different runs.
void pacing(bench::Report &report, const char *field, int units, bool receiving, const PacingGoals &goals)
{
    const std::string name =
        std::string("pacing \"") + field + "\"" + (receiving ? ", the window receiving 4 MiB of text" : "");
    const Clock::Duration delay = delayFromField(QString::fromUtf8(field)).value();
    std::vector<PacingRun> runs;
    for (int round = 0; round < kPacingRounds; ++round) {
        for (const bool ticking : {true, false}) {
            std::string error;
            const std::optional<PacingRun> run = pacingRun(delay, units, receiving, ticking, &error);
            if (!run) {
                report.failed(name, error);
                return;
            }
            runs.push_back(*run);
        }
    }
    const auto best = [&](auto figure, std::optional<bool> ticking = std::nullopt) {
        std::optional<PacingRun> found;
        for (const PacingRun &run : runs) {
            if ((!ticking || run.ticking == *ticking) && (!found || figure(run) < figure(*found)))
                found = run;
        }
        return *found;
    };
    const PacingRun bestFarEnd = best([](const PacingRun &run) { return run.farEnd.p99; });
    const PacingRun bestPlain = best([](const PacingRun &run) { return run.plainFarEnd.p99; });
    report.section(name + " (" + std::to_string(int(milliseconds(delay))) + " ms, " + std::to_string(units) +
                   " units), best of " + std::to_string(kPacingRounds) +
                   " rounds, each with and without a timer every " + std::to_string(kTickerInterval.count()) +
                   " ms");
    reportGaps(report, "gap minus delay at the far end", bestFarEnd.farEnd);
    reportGaps(report, "gap minus delay at the far end, plain pacer", bestPlain.plainFarEnd);
    report.figure("far-end p99 over the plain pacer's", bestFarEnd.farEnd.p99 - bestPlain.plainFarEnd.p99,
                  "%+.3f", "ms", goals.farEndP99OverPlainMs);
    reportGaps(report, "gap minus delay at the sender", bestFarEnd.sender);
    if (receiving)
        report.figure("text the window received during the upload, least",
                      best([](const PacingRun &run) { return run.receivedMiB; }).receivedMiB, "%.2f", "MiB");
    report.figure("longest event-loop stall, with the timer",
                  best([](const PacingRun &run) { return run.stallMs; }, true).stallMs, "%.1f", "ms",
                  goals.stallMs);
    report.figure("processor time of the process, of one core, without the timer",
                  best([](const PacingRun &run) { return run.processCpuPercent; }, false).processCpuPercent,
                  "%.2f", "%", goals.processCpuPercent);
    // What the ticker adds to it, only shown.
    report.figure("processor time of the process, of one core, with the timer",
                  best([](const PacingRun &run) { return run.processCpuPercent; }, true).processCpuPercent,
                  "%.2f", "%");
    report.figure("processor time of the sending thread, of one core, without the timer",
                  best([](const PacingRun &run) { return run.threadCpuPercent; }, false).threadCpuPercent,
                  "%.2f", "%");
}

// Seconds to hand `file` to the line with plain write() on a second descriptor
// of the same pseudo-terminal, the far end drained as for the upload.
double plainWrite(const QByteArray &file)
{
    PtyPair pty;
    const int fd = ::open(pty.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    Drain drain({{pty.farFd(), file.size()}}, false);
    const SteadyTime t0 = std::chrono::steady_clock::now();
    qsizetype done = 0;
    while (done < file.size()) {
        const ssize_t n = ::write(fd, file.constData() + done, size_t(file.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR)
            break;
    }
    drain.finish();
    const double elapsed = seconds(std::chrono::steady_clock::now() - t0);
    ::close(fd);
    return drain.received() == file.size() ? elapsed : -1;
}

// Seconds for the block upload of `file`, run in the event loop.
double blockUpload(const QByteArray &file)
{
    PtyPair pty;
    QtSerialPort port(pty.devicePath());
    if (!port.setPortOpen(true))
        return -1;
    SteadyClock clock;
    SteadyTimer timer;
    Drain drain({{pty.farFd(), file.size()}}, false);
    const SteadyTime t0 = std::chrono::steady_clock::now();
    const std::unique_ptr<Upload> upload = blockUpload(bytesOf(file), {port, clock, timer});
    const UploadOutcome outcome = runUpload(*upload);
    drain.finish();
    const double elapsed = seconds(std::chrono::steady_clock::now() - t0);
    return outcome.ok() && drain.received() == file.size() ? elapsed : -1;
}

void throughput(bench::Report &report)
{
    const QByteArray file = randomBytes(16 << 20, 7);
    constexpr int kRounds = 7;
    std::vector<double> writes;
    std::vector<double> blocks;
    for (int round = 0; round < kRounds; ++round) {
        writes.push_back(plainWrite(file));
        blocks.push_back(blockUpload(file));
        if (writes.back() < 0 || blocks.back() < 0) {
            report.failed("block upload", "a run did not deliver all 16 MiB");
            return;
        }
    }
    const double write = bench::median(writes);
    const double block = bench::median(blocks);
    const double mib = double(file.size()) / double(1 << 20);
    report.section("block upload of 16 MiB, median of " + std::to_string(kRounds));
    report.figure("block upload", mib / block, "%.1f", "MiB/s");
    report.figure("plain write()", mib / write, "%.1f", "MiB/s");
    report.figure("block upload / plain write() throughput", write / block, "%.3f", "",
                  bench::Goal::atLeast(0.8));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // "upload_bench 1 300" makes one run of a pacing case with that delay
    // field and count of units, without the ticker, for a profiler or
    // strace; "ticker" after them runs it with the ticker, "receiving" with
    // the window taking in text.
    if (argc > 2) {
        const std::optional<Clock::Duration> delay = delayFromField(QString::fromLocal8Bit(argv[1]));
        const int units = QByteArray(argv[2]).toInt();
        const QByteArrayList options(argv + 3, argv + argc);
        const bool ticking = options.contains("ticker");
        const bool receiving = options.contains("receiving");
        std::string why;
        const std::optional<PacingRun> run =
            delay && units > 1 ? pacingRun(*delay, units, receiving, ticking, &why) : std::nullopt;
        if (!run) {
            std::fprintf(stderr, "upload_bench: %s\n",
                         why.empty() ? "a delay field and a count" : why.c_str());
            return 1;
        }
        std::printf("process %.2f %%, sending thread %.2f %% of one core, far-end p99 %+.3f ms",
                    run->processCpuPercent, run->threadCpuPercent, run->farEnd.p99);
        if (ticking)
            std::printf(", longest stall %.1f ms", run->stallMs);
        std::printf("\n");
        return 0;
    }
    bench::Report report("upload_bench");
    const bench::Goal stall = bench::Goal::below(50);
    // The upload's far end may be no more than this worse than the plain
    // pacer's: the rest of the gap is the machine's, for any pacer alike.
    const bench::Goal overPlain = bench::Goal::below(0.5);
    // The goals hold in a quiet run and while the window takes in text; a
    // stall and the processor time of a run with a receive are the window's
    // and only shown. The shortest delay takes a longer upload, so that the
    // text comes in pieces spread over it as over the others.
    pacing(report, "1", 300, false, {overPlain, stall, bench::Goal::below(5)});
    pacing(report, "8", 100, false, {overPlain, stall, std::nullopt});
    // A second between units: long enough to show a stall.
    pacing(report, "100", 10, false, {overPlain, stall, std::nullopt});
    pacing(report, "1", 1200, true, {overPlain, std::nullopt, std::nullopt});
    pacing(report, "8", 150, true, {overPlain, std::nullopt, std::nullopt});
    pacing(report, "100", 12, true, {overPlain, std::nullopt, std::nullopt});
    // A delay just over 2 ms: shorter than the timer's lead, the whole pause
    // is slept and spun, the event loop having its turn between units.
    pacing(report, "0.2000001", 500, false, {std::nullopt, stall, std::nullopt});
    throughput(report);
    return report.finish();
}
