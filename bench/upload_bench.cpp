// Measures the uploads over a pseudo-terminal with the real port and clock:
// how exact the paced pause is at the far end, how much processor time the
// pacing takes, how long the event loop goes unanswered during it, and how
// fast the block upload goes next to plain write() of the same bytes in the
// same run.

#include "bench/bench_support.h"
#include "file_dialog/upload.h"

#include "platform/qt_serial_port.h"
#include "tests/support/pty_pair.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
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

// Empties the far end in a thread of its own until `count` bytes came, noting
// when each read found data. When it keeps times it asks for real-time
// priority where the system grants it, so that a late wake-up of the reader is
// not counted as an error of the pacing.
class Drain
{
public:
    Drain(int fd, qint64 count, bool keepTimes)
        : m_thread([this, fd, count, keepTimes] { run(fd, count, keepTimes); })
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
    qint64 received() const { return m_received; }
    const std::vector<SteadyTime> &times() const { return m_times; }

private:
    void run(int fd, qint64 count, bool keepTimes)
    {
        if (keepTimes) {
            sched_param priority{};
            priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
            pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
            m_times.reserve(size_t(count));
        }
        std::vector<char> buffer(1 << 16);
        const SteadyTime deadline = std::chrono::steady_clock::now() + 120s;
        m_reading = true;
        while (m_received < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const SteadyTime at = std::chrono::steady_clock::now();
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0)
                continue;
            m_received += n;
            if (keepTimes)
                m_times.insert(m_times.end(), size_t(n), at);
        }
    }

    qint64 m_received = 0;
    std::vector<SteadyTime> m_times;
    std::atomic<bool> m_reading{false};
    std::thread m_thread;
};

double cpuSeconds(clockid_t which)
{
    timespec ts{};
    clock_gettime(which, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// The goals of a pacing run; a figure without one is only shown.
struct PacingGoals {
    std::optional<bench::Goal> farEndP99Ms;
    std::optional<bench::Goal> stallMs;
    std::optional<bench::Goal> processCpuPercent;
};

void pacing(bench::Report &report, const char *field, int units, const PacingGoals &goals)
{
    const std::string name = std::string("pacing \"") + field + "\"";
    PtyPair pty;
    QtSerialPort port(pty.devicePath(), applicationEventPump());
    const Result opened = pty.isValid() ? port.setPortOpen(true) : Result::failed(Cause::Other);
    if (!opened) {
        report.failed(name, "cannot open a pseudo-terminal: " + opened.detail().toStdString());
        return;
    }
    SteadyClock clock;
    UploadContext context{port, clock, applicationEventPump()};
    const Clock::Duration delay = delayFromField(QString::fromUtf8(field)).value();

    Drain drain(pty.farFd(), units, true);
    const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const SteadyTime wall0 = std::chrono::steady_clock::now();
    // The sender's own view: a unit is asked for right after the pause of the
    // one before, so these gaps are the pauses plus the time to hand a byte over.
    std::vector<SteadyTime> asked;
    asked.reserve(size_t(units) + 1);
    const UnitSource bytes = byteUnits(bytesOf(randomBytes(units)));
    const UnitSource next = [&](std::optional<Failure> *failure) {
        asked.push_back(std::chrono::steady_clock::now());
        return bytes(failure);
    };
    // A timer as a window would have one: the longest gap between its
    // events is the longest the program went without answering.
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
    ticker.start();
    const UploadOutcome outcome = pacedSend(next, delay, context, [](qint64) {});
    ticker.stop();
    longestStall = std::max(longestStall, std::chrono::steady_clock::now() - lastTick);
    const double wall = seconds(std::chrono::steady_clock::now() - wall0);
    const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    const double threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    drain.finish();

    if (!outcome.ok() || drain.received() != units) {
        report.failed(name,
                      "failed after " + std::to_string(outcome.sent) +
                          " units: " + (outcome.failure ? outcome.failure->detail : QString()).toStdString());
        return;
    }
    const double delayMs = std::chrono::duration<double, std::milli>(delay).count();
    report.section(name + " (" + std::to_string(int(delayMs)) + " ms, " + std::to_string(units) + " units)");
    const auto gaps = [&](const char *where, const std::vector<SteadyTime> &times,
                          const std::optional<bench::Goal> &p99Goal) {
        std::vector<double> errorsMs;
        for (size_t i = 1; i < times.size(); ++i)
            errorsMs.push_back(
                std::chrono::duration<double, std::milli>(times[i] - times[i - 1] - delay).count());
        const std::string what = std::string("gap minus delay ") + where;
        report.figure(what + ": min", bench::minimum(errorsMs), "%+.3f", "ms");
        report.figure(what + ": median", bench::median(errorsMs), "%+.3f", "ms");
        report.figure(what + ": p99", bench::percentile(errorsMs, 0.99), "%+.3f", "ms", p99Goal);
        report.figure(what + ": max", bench::maximum(errorsMs), "%+.3f", "ms");
    };
    gaps("at the far end", drain.times(), goals.farEndP99Ms);
    gaps("at the sender", asked, std::nullopt);
    report.figure(
        "longest event-loop stall, a timer every " + std::to_string(kTickerInterval.count()) + " ms",
        std::chrono::duration<double, std::milli>(longestStall).count(), "%.1f", "ms", goals.stallMs);
    report.figure("processor time of the process, of one core", 100.0 * cpu / wall, "%.2f", "%",
                  goals.processCpuPercent);
    report.figure("processor time of the sending thread, of one core", 100.0 * threadCpu / wall, "%.2f", "%");
}

// Seconds to hand `file` to the line with plain write() on a second descriptor
// of the same pseudo-terminal, the far end drained as for the upload.
double plainWrite(const QByteArray &file)
{
    PtyPair pty;
    const int fd = ::open(pty.devicePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    Drain drain(pty.farFd(), file.size(), false);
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

// Seconds for the block upload of `file`; `pump` stands in for the event pump
// when given, to tell the loop's own cost from the pump's.
double blockUpload(const QByteArray &file, EventPump pump = applicationEventPump())
{
    PtyPair pty;
    QtSerialPort port(pty.devicePath(), applicationEventPump());
    if (!port.setPortOpen(true))
        return -1;
    SteadyClock clock;
    UploadContext context{port, clock, std::move(pump)};
    Drain drain(pty.farFd(), file.size(), false);
    const SteadyTime t0 = std::chrono::steady_clock::now();
    const UploadOutcome outcome = blockUpload(bytesOf(file), context);
    drain.finish();
    const double elapsed = seconds(std::chrono::steady_clock::now() - t0);
    return outcome.ok() && drain.received() == file.size() ? elapsed : -1;
}

void throughput(bench::Report &report)
{
    const QByteArray file = randomBytes(16 << 20);
    constexpr int kRounds = 7;
    std::vector<double> writes;
    std::vector<double> blocks;
    std::vector<double> quietBlocks;
    for (int round = 0; round < kRounds; ++round) {
        writes.push_back(plainWrite(file));
        blocks.push_back(blockUpload(file));
        quietBlocks.push_back(blockUpload(file, [] {}));
        if (writes.back() < 0 || blocks.back() < 0 || quietBlocks.back() < 0) {
            report.failed("block upload", "a run did not deliver all 16 MiB");
            return;
        }
    }
    const double write = bench::median(writes);
    const double block = bench::median(blocks);
    const double quiet = bench::median(quietBlocks);
    const double mib = double(file.size()) / double(1 << 20);
    report.section("block upload of 16 MiB, median of " + std::to_string(kRounds));
    report.figure("block upload", mib / block, "%.1f", "MiB/s");
    report.figure("plain write()", mib / write, "%.1f", "MiB/s");
    report.figure("block upload with a pump that does nothing", mib / quiet, "%.1f", "MiB/s");
    report.figure("block upload / plain write() throughput", write / block, "%.3f", "",
                  bench::Goal::atLeast(0.8));
    // The rest is the event pump after each block.
    report.figure("with a pump that does nothing / plain write() (" + std::to_string(file.size() / 512) +
                      " blocks)",
                  write / quiet, "%.2f", "");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::Report report("upload_bench");
    const bench::Goal stall = bench::Goal::below(50);
    pacing(report, "1", 200, {bench::Goal::below(1), stall, bench::Goal::below(5)});
    pacing(report, "8", 200, {bench::Goal::below(1), stall, std::nullopt});
    // A delay just over the 2 ms in which a pause runs no pump on its way.
    pacing(report, "0.2000001", 500, {std::nullopt, stall, std::nullopt});
    // Two units at a second each: long enough to show a stall.
    pacing(report, "100", 2, {std::nullopt, stall, std::nullopt});
    throughput(report);
    return report.finish();
}
