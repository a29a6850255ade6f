#include "app/program.h"
#include "bench/bench_support.h"
#include "platform/clock.h"
#include "platform/qt_serial_port.h"
#include "platform/reconnector.h"
#include "tests/support/device_process.h"
#include "tests/support/recording_notifier.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <optional>
#include <string>
#include <sys/resource.h>

// What the program costs while it waits for a lost device that stays away:
// the watch on the folders is woken by changes there, not by a timer, so the
// processor time over the wait must stay a small share of it. Measured for a
// device that takes its link with it and for one killed, whose link is left
// leading nowhere (then the pseudo-terminals' folder is watched too, where
// other programs' terminals come and go).

namespace {

constexpr std::chrono::seconds kSpan{5};
constexpr std::chrono::seconds kWait{10};

std::chrono::microseconds cpuTime(const rusage &usage)
{
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Runs the event loop until `done` holds or the wait is over.
template <typename Condition> bool runUntil(Condition &&done)
{
    const QDeadlineTimer deadline(kWait);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

struct Waiting {
    double cpuShare = 0; // per cent of the span
    double wakeups = 0;
    bool polling = false;
};

// The program on the simulated device's link; the device goes away and the
// program's own event loop runs for kSpan with nothing coming back.
std::optional<Waiting> measure(bool killed, std::string &why)
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("line"));
    DeviceProcess device(QStringLiteral(KORVELA_DEVICE_PATH), {QStringLiteral("--link"), link});
    if (device.path().isEmpty()) {
        why = "the device did not start: " + device.errors().toStdString();
        return std::nullopt;
    }
    QtSerialPort port(link);
    RecordingNotifier notifier;
    SteadyClock clock;
    SteadyTimer timer;
    Program program(port, notifier, clock, timer);
    program.start();
    if (!port.portOpen()) {
        why = "the line did not open";
        return std::nullopt;
    }
    if (killed) {
        device.process().kill();
        device.process().waitForFinished(5000);
    } else if (!device.stop()) {
        why = "the device did not stop";
        return std::nullopt;
    }
    if (!runUntil([&] { return notifier.notices.size() == 1 && program.reconnector().isWaiting(); })) {
        why = "the loss was not noticed";
        return std::nullopt;
    }

    rusage start{}, end{};
    getrusage(RUSAGE_SELF, &start);
    QEventLoop loop;
    QTimer::singleShot(kSpan, &loop, &QEventLoop::quit);
    loop.exec();
    getrusage(RUSAGE_SELF, &end);
    if (port.portOpen() || !program.reconnector().isWaiting()) {
        why = "the wait ended without the device";
        return std::nullopt;
    }
    Waiting waiting;
    const auto cpu = cpuTime(end) - cpuTime(start);
    waiting.cpuShare = 100.0 * double(cpu.count()) / double(std::chrono::microseconds(kSpan).count());
    waiting.wakeups = double(end.ru_nvcsw - start.ru_nvcsw);
    waiting.polling = program.reconnector().watch().isPolling();
    return waiting;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    bench::Report report("reconnect_bench");
    for (const bool killed : {false, true}) {
        const std::string name = killed ? "link left behind" : "link taken away";
        report.section(name + ", " + std::to_string(kSpan.count()) + " s waiting");
        std::string why;
        const std::optional<Waiting> waiting = measure(killed, why);
        if (!waiting) {
            report.failed(name, why);
            continue;
        }
        report.figure("processor time", waiting->cpuShare, "%.3f", "% of the wait", bench::Goal::below(1));
        report.figure("wakeups", waiting->wakeups, "%.0f", "");
        report.figure("polling once a second", waiting->polling ? 1 : 0, "%.0f", "", bench::Goal::atMost(0));
    }
    return report.finish();
}
