// The paced upload driven on a clock and a timer that run late, early and in
// coarse steps, and on a line that holds some units back for a while, against
// the rules it keeps: every unit goes, whole and in order; the next unit goes
// only once more than the delay has passed since the line took the one
// before; no step keeps the event loop waiting much longer than a turn's
// interval; a stop ends the upload at once, counting the units the line took.

#include "file_dialog/upload.h"
#include "platform/serial_port.h"
#include "tests/fuzz/fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace std::chrono_literals;
using Duration = Clock::Duration;

namespace {

// A clock that moves by a tick of the input's at every read, and whose
// sleeps wake late by as much as the input says.
class LateClock final : public Clock
{
public:
    explicit LateClock(FuzzedDataProvider &input) : m_input(input) { }

    Duration now() override
    {
        m_now += tick;
        return m_now;
    }
    void sleepFor(Duration d) override
    {
        m_now += d;
        if (m_input.remaining_bytes() > 0 && m_input.ConsumeBool())
            m_now += Duration(m_input.ConsumeIntegralInRange<std::int64_t>(0, kMostOversleep.count()));
    }
    // The event loop's time outside the upload.
    void idle(Duration d) { m_now += d; }
    Duration current() const { return m_now; }

    static constexpr Duration kMostOversleep = 2ms;
    Duration tick{};

private:
    FuzzedDataProvider &m_input;
    Duration m_now{};
};

// The event loop's timer, fired by the target on time, late or a hair early,
// as the input says.
class LateTimer final : public Timer
{
public:
    void start(Duration after, std::function<void()> fire) override
    {
        m_after = after;
        m_fire = std::move(fire);
    }
    void stop() override { m_fire = nullptr; }
    bool pending() const { return m_fire != nullptr; }
    Duration after() const { return m_after; }
    std::function<void()> take() { return std::exchange(m_fire, nullptr); }

private:
    Duration m_after{};
    std::function<void()> m_fire;
};

// A line that takes what it is given, noting when, unless it is held: then
// it takes nothing until released.
class HeldLine final : public SerialPort
{
public:
    explicit HeldLine(LateClock &clock) : m_clock(clock) { }

    QString deviceName() const override { return QStringLiteral("/dev/fuzz"); }
    void setDeviceName(const QString &) override { }
    void release()
    {
        held = false;
        if (m_watching)
            roomOnLine();
    }

    bool held = false;
    // Every byte the line took, and the time it took each.
    QByteArray taken;
    QList<Duration> takenAt;

protected:
    Result openDevice() override
    {
        m_open = true;
        return {};
    }
    void closeDevice() override { m_open = false; }
    bool isDeviceOpen() const override { return m_open; }
    Result applyLine(const LineSettings &settings, FlowControl handshaking, LineState *runs) override
    {
        *runs = {settings, handshaking};
        return {};
    }
    QByteArray takeInput() override { return {}; }
    qsizetype writeSome(QByteArrayView bytes, std::optional<Failure> &) override
    {
        if (held)
            return 0;
        taken.append(bytes);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            takenAt << m_clock.current();
        return bytes.size();
    }
    void watchRoom(bool on) override { m_watching = on; }

private:
    LateClock &m_clock;
    bool m_open = false;
    bool m_watching = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    LateClock clock(input);
    // A clock always moves on a little between two reads.
    clock.tick = Duration(input.ConsumeIntegralInRange<std::int64_t>(1'000, 200'000));
    // Delays around the timer's lead and a turn's interval, up to 100 ms, and
    // whole numbers of ticks, where a read can land on the pause's end.
    Duration delay{};
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        delay = Duration(input.ConsumeIntegralInRange<std::int64_t>(0, 100'000'000));
        break;
    case 1:
        delay = Duration(input.ConsumeIntegralInRange<std::int64_t>(1'900'000, 9'100'000));
        break;
    default:
        delay = clock.tick * input.ConsumeIntegralInRange(0, 20'000);
        break;
    }
    const int units = input.ConsumeIntegralInRange(1, 40);
    LateTimer timer;
    HeldLine line(clock);
    if (!line.setPortOpen(true))
        return 0;

    QByteArray file;
    for (int i = 0; i < units; ++i)
        file.append(char('A' + i % 26));
    const std::unique_ptr<Upload> upload = pacedUpload(byteUnits(bytesOf(file)), delay, {line, clock, timer});
    std::optional<UploadOutcome> outcome;
    QObject::connect(upload.get(), &Upload::finished, [&](const UploadOutcome &o) { outcome = o; });

    // A step runs from a call into the upload until the timer is armed, the
    // line holds a unit, or the upload ends.
    Duration longestStep{};
    const auto step = [&](const std::function<void()> &call) {
        const Duration began = clock.current();
        call();
        longestStep = std::max(longestStep, clock.current() - began);
    };
    bool stopped = false;
    step([&] { upload->start(); });
    for (int turns = 0; !outcome && turns < 1'000'000; ++turns) {
        const int what = input.remaining_bytes() > 0 ? input.ConsumeIntegralInRange(0, 15) : 1;
        if (what == 0 && !line.held) {
            // The line holds what comes next for a while.
            line.held = true;
            continue;
        }
        if (line.held && (what <= 2 || input.remaining_bytes() == 0)) {
            clock.idle(Duration(input.ConsumeIntegralInRange<std::int64_t>(0, 50'000'000)));
            step([&] { line.release(); });
            continue;
        }
        if (what == 3 && input.ConsumeIntegralInRange(0, 7) == 0) {
            stopped = true;
            upload->stop();
            break;
        }
        if (!timer.pending()) {
            FUZZ_CHECK(line.held && line.outputWaiting() > 0, "the upload waits on nothing, %d units taken",
                       int(line.taken.size()));
            continue;
        }
        // Late by up to 30 ms, or a hair early, as another clock than the
        // upload's may make it.
        const std::int64_t early = std::min<std::int64_t>(timer.after().count(), 100'000);
        const Duration late = input.remaining_bytes() > 0
            ? Duration(input.ConsumeIntegralInRange<std::int64_t>(-early,
                                                                  input.ConsumeBool() ? 30'000'000 : 500'000))
            : Duration::zero();
        clock.idle(timer.after() + late);
        const std::function<void()> fire = timer.take();
        step(fire);
    }
    FUZZ_CHECK(outcome.has_value(), "the upload did not end: %d of %d units", int(line.taken.size()), units);

    // Every unit the line took, in order, whole, and counted.
    FUZZ_CHECK(file.startsWith(line.taken), "the line took %s of %s", line.taken.constData(),
               file.constData());
    FUZZ_CHECK(outcome->sent == line.taken.size(), "%lld counted, %d taken", qlonglong(outcome->sent),
               int(line.taken.size()));
    FUZZ_CHECK(!outcome->failure, "failed: %s", qPrintable(outcome->failure->detail));
    if (!stopped)
        FUZZ_CHECK(outcome->ok() && line.taken == file, "ended with %d of %d units", int(line.taken.size()),
                   units);
    FUZZ_CHECK(!timer.pending(), "the timer is left armed");
    FUZZ_CHECK(line.outputWaiting() == 0, "%lld bytes left waiting", qlonglong(line.outputWaiting()));

    // No pause short: each unit went more than the delay after the line took
    // the one before.
    for (qsizetype i = 1; i < line.takenAt.size(); ++i) {
        const Duration gap = line.takenAt[i] - line.takenAt[i - 1];
        FUZZ_CHECK(gap > delay, "unit %d went %lld ns after the one before, the delay %lld ns", int(i),
                   qlonglong(gap.count()), qlonglong(delay.count()));
    }
    // No step much longer than a turn's interval: a sleep that wakes late, a
    // few clock reads and a unit are all it may add.
    const Duration bound = kTurnInterval + LateClock::kMostOversleep + 10 * clock.tick + 100us;
    FUZZ_CHECK(longestStep <= bound, "a step took %lld ns, the delay %lld ns, a tick %lld ns",
               qlonglong(longestStep.count()), qlonglong(delay.count()), qlonglong(clock.tick.count()));
    return 0;
}
