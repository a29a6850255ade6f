#include "file_dialog/upload.h"

#include "failure_text/failure_text.h"
#include "platform/number_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/port_double.h"

#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

// What happened during an upload, in order: the counter shown, a unit asked
// for, bytes the line took, a clock read, a sleep inside a step, the timer
// armed (the step returned to the event loop) and fired (the next step
// began), or the time the event loop had between them.
struct Event {
    enum Kind { Count, Unit, Output, Now, Sleep, Armed, Fired, Idle };
    Kind kind;
    Clock::Duration value{};
};

// A fake clock that writes every reading and every sleep into the timeline.
class TimelineClock final : public Clock
{
public:
    explicit TimelineClock(QList<Event> &log) : m_log(log) { }

    Duration now() override
    {
        const Duration t = m_inner.now();
        m_log << Event{Event::Now, t};
        return t;
    }
    void sleepFor(Duration d) override
    {
        m_inner.sleepFor(d);
        m_log << Event{Event::Sleep, d};
    }
    void setTick(Duration tick) { m_inner.tick = tick; }
    // The event loop's time between two steps, outside the upload.
    void idle(Duration d)
    {
        m_inner.sleepFor(d);
        m_log << Event{Event::Idle, d};
    }
    Duration current() const { return m_inner.current(); }

private:
    FakeClock m_inner;
    QList<Event> &m_log;
};

// The event loop's timer as the timeline sees it: arming it ends a step,
// firing it (after the wait asked for, `late` more) begins the next.
class TimelineTimer final : public Timer
{
public:
    TimelineTimer(TimelineClock &clock, QList<Event> &log) : m_clock(clock), m_log(log) { }

    void start(Clock::Duration after, std::function<void()> fire) override
    {
        m_after = after;
        m_fire = std::move(fire);
        m_log << Event{Event::Armed, m_clock.current()};
    }
    void stop() override { m_fire = nullptr; }

    bool pending() const { return m_fire != nullptr; }
    void fire(Clock::Duration late)
    {
        const std::function<void()> callback = std::exchange(m_fire, nullptr);
        if (m_after + late > Clock::Duration::zero())
            m_clock.idle(m_after + late);
        m_log << Event{Event::Fired, m_clock.current()};
        callback();
    }

private:
    TimelineClock &m_clock;
    QList<Event> &m_log;
    Clock::Duration m_after{};
    std::function<void()> m_fire;
};

// One pause as the timeline shows it: from the first clock read after the
// line took a unit (t0) to the last read before the next unit went.
struct Pause {
    Clock::Duration length{};
    Clock::Duration waited{};        // slept in steps and left to the event loop
    Clock::Duration lastBeforeEnd{}; // the read before the last, minus t0
};

// Runs an upload on the port double, the timeline clock and its timer to
// its end: the timer is fired as the event loop would, `late` after the
// time asked for, and the event loop runs for what the port tells from it.
struct UploadRun {
    QList<Event> log;
    PortDouble port;
    TimelineClock clock{log};
    TimelineTimer timer{clock, log};
    QList<qint64> counts;
    Clock::Duration late{};
    // Asked before each firing: true stops the upload there.
    std::function<bool()> stopWhen;
    // Run before each firing.
    std::function<void()> beforeFiring;

    // The double opens unless told to fail.
    UploadRun()
    {
        (void)port.setPortOpen(true);
        QObject::connect(&port, &SerialPort::bytesSent, [this] {
            log << Event{Event::Output, clock.current()};
        });
    }

    UploadContext context() { return {port, clock, timer}; }

    UploadOutcome paced(const UnitSource &source, Clock::Duration delay)
    {
        const UnitSource logged = [this, source](std::optional<Failure> *failure) {
            log << Event{Event::Unit};
            return source(failure);
        };
        const std::unique_ptr<Upload> upload = pacedUpload(logged, delay, context());
        QObject::connect(upload.get(), &Upload::progress, [this](qint64 count) {
            counts << count;
            log << Event{Event::Count};
        });
        return run(*upload);
    }
    UploadOutcome blocks(const ByteSource &bytes)
    {
        const std::unique_ptr<Upload> upload = blockUpload(bytes, context());
        return run(*upload);
    }
    UploadOutcome blocks(const QByteArray &file) { return blocks(bytesOf(file)); }

    UploadOutcome run(Upload &upload)
    {
        std::optional<UploadOutcome> outcome;
        QObject::connect(&upload, &Upload::finished, [&](const UploadOutcome &o) { outcome = o; });
        upload.start();
        const QDeadlineTimer deadline(60000);
        while (!outcome && !deadline.hasExpired()) {
            if (beforeFiring)
                beforeFiring();
            if (stopWhen && stopWhen())
                upload.stop();
            else if (timer.pending())
                timer.fire(late);
            else
                QTest::qWait(0); // the event loop's turn, where the port tells of a failed write
        }
        if (!outcome)
            qWarning("the upload did not end");
        return outcome.value_or(
            UploadOutcome{-1, Failure{Cause::Other, QStringLiteral("did not end")}, false, std::nullopt});
    }

    // The order of counter, unit and output events, as letters c, u and o.
    QString script() const
    {
        QString s;
        for (const Event &e : log) {
            if (e.kind == Event::Count)
                s += u'c';
            else if (e.kind == Event::Unit)
                s += u'u';
            else if (e.kind == Event::Output)
                s += u'o';
        }
        return s;
    }

    // The pauses after the units, each running from the first read after an
    // output to the last read before the next output or the end.
    QList<Pause> pauses() const
    {
        QList<Pause> result;
        QList<Clock::Duration> reads;
        Clock::Duration waited{};
        bool inPause = false;
        const auto close = [&] {
            if (inPause && reads.size() >= 2)
                result << Pause{reads.last() - reads.first(), waited,
                                reads[reads.size() - 2] - reads.first()};
            reads.clear();
            waited = {};
        };
        for (const Event &e : log) {
            if (e.kind == Event::Output) {
                close();
                inPause = true;
            } else if (e.kind == Event::Now) {
                reads << e.value;
            } else if (e.kind == Event::Sleep || e.kind == Event::Idle) {
                waited += e.value;
            }
        }
        close();
        return result;
    }

    // The longest time a step kept the event loop waiting: from a firing,
    // or the start, to the arming that ended the step.
    Clock::Duration longestStep() const
    {
        Clock::Duration longest{};
        bool inStep = true;
        Clock::Duration began{};
        Clock::Duration now{};
        for (const Event &e : log) {
            if (e.kind == Event::Now) {
                now = e.value;
            } else if (e.kind == Event::Sleep) {
                now += e.value;
            } else if (e.kind == Event::Fired) {
                inStep = true;
                began = e.value;
            } else if (e.kind == Event::Armed && inStep) {
                longest = std::max(longest, e.value - began);
                inStep = false;
            }
        }
        if (inStep)
            longest = std::max(longest, now - began);
        return longest;
    }
};

QByteArray allByteValues()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

QList<QByteArray> singleBytes(const QByteArray &file)
{
    QList<QByteArray> units;
    for (char c : file)
        units << QByteArray(1, c);
    return units;
}

QList<qint64> upTo(qint64 last)
{
    QList<qint64> values;
    for (qint64 i = 0; i <= last; ++i)
        values << i;
    return values;
}

QByteArray numberedBytes(qsizetype size)
{
    QByteArray file(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        file[i] = char((i * 7 + i / 256) & 0xff);
    return file;
}

// Bytes that read well for `good` bytes, then fail.
ByteSource failingAfter(const QByteArray &good)
{
    return [bytes = bytesOf(good)](qsizetype max, std::optional<Failure> *failure) {
        const QByteArray piece = bytes(max, failure);
        if (piece.isEmpty())
            *failure = Failure{Cause::CannotRead, QStringLiteral("Input/output error")};
        return piece;
    };
}

// What the operator is told of an upload of the file "f" that could not go
// on: empty when nothing failed.
QString told(const UploadOutcome &outcome, const QString &device = QString())
{
    return outcome.failure ? uploadFailureText(device, QStringLiteral("f"), *outcome.failure) : QString();
}

} // namespace

class TestUpload : public QObject
{
    Q_OBJECT

private slots:
    void byteUploadSendsEachByteWithItsPause();
    void theLoopHasItsTurnThroughout_data();
    void theLoopHasItsTurnThroughout();
    void aLateOrEarlyTimerMakesNoPauseWrong_data();
    void aLateOrEarlyTimerMakesNoPauseWrong();
    void unitsGoOutUnchanged_data();
    void unitsGoOutUnchanged();
    void pauseIsNeverShorterThanDelay_data();
    void pauseIsNeverShorterThanDelay();
    void delayFromField_data();
    void delayFromField();
    void delayOfManyDigitsIsRefused();
    void lossStopsWithUnitsSent_data();
    void lossStopsWithUnitsSent();
    void lossInTheLastPauseLeavesTheUploadComplete();
    void stopEndsAtOnce_data();
    void stopEndsAtOnce();
    void heldUnitIsWaitedForAndPausedAfter_data();
    void heldUnitIsWaitedForAndPausedAfter();
    void heldLineStopsInTheUnitInFlight_data();
    void heldLineStopsInTheUnitInFlight();
    void readFailureStopsWithWhatWasSent_data();
    void readFailureStopsWithWhatWasSent();
    void itemLongerThanTheLongestStops();
    void blockUploadSplitsInto512_data();
    void blockUploadSplitsInto512();
    void blockLossStopsWithBytesSent_data();
    void blockLossStopsWithBytesSent();
};

void TestUpload::byteUploadSendsEachByteWithItsPause()
{
    QByteArray file;
    for (int i = 0; i < 45; ++i)
        file.append(char('A' + i % 26));
    const Clock::Duration delay = 80ms;

    UploadRun run;
    const UploadOutcome outcome = run.paced(byteUnits(bytesOf(file)), delay);

    QVERIFY(outcome.ok());
    QCOMPARE(outcome.sent, 45);
    QCOMPARE(run.port.outputs, singleBytes(file));
    QCOMPARE(run.counts, upTo(45));
    // The counter at the start and once the line took each unit; the unit
    // after it is read as its pause begins.
    QCOMPARE(run.script(), QStringLiteral("cu") + QStringLiteral("ocu").repeated(45));

    const QList<Pause> pauses = run.pauses();
    QCOMPARE(pauses.size(), 45);
    for (const Pause &p : pauses) {
        QVERIFY(p.length > delay);
        QVERIFY(p.length <= delay + 2ms);
        // Most of the pause is waited, not spent reading the clock (each
        // read of this clock takes 0.1 ms).
        QVERIFY(p.waited >= delay * 9 / 10);
    }
    QVERIFY(!run.timer.pending());
}

void TestUpload::theLoopHasItsTurnThroughout_data()
{
    QTest::addColumn<Clock::Duration>("delay");
    QTest::addColumn<int>("units"); // short pauses take many units to span several turns
    QTest::newRow("no pause") << Clock::Duration(0) << 500;
    QTest::newRow("1 ms") << Clock::Duration(1ms) << 50;
    QTest::newRow("2 ms") << Clock::Duration(2ms) << 50;
    QTest::newRow("2.000001 ms (0.2000001)") << Clock::Duration(2000001ns) << 50;
    QTest::newRow("just over the timer's lead") << kTimerLead + Clock::Duration(1ns) << 50;
    QTest::newRow("8.9 ms, a turn's length") << Clock::Duration(8900us) << 50;
    QTest::newRow("10 ms (1)") << Clock::Duration(10ms) << 5;
    QTest::newRow("80 ms (8)") << Clock::Duration(80ms) << 5;
    QTest::newRow("1 s (100)") << Clock::Duration(1s) << 5;
    QTest::newRow("1 min (6000)") << Clock::Duration(kLongestDelay) << 5;
}

void TestUpload::theLoopHasItsTurnThroughout()
{
    QFETCH(Clock::Duration, delay);
    QFETCH(int, units);

    UploadRun run;
    const QByteArray file(units, 'p');
    QVERIFY(run.paced(byteUnits(bytesOf(file)), delay).ok());
    QCOMPARE(run.port.outputs.size(), file.size());

    // The window answers within a few milliseconds however long the pause,
    // and however short: no step keeps the event loop waiting longer than a
    // turn's interval, give or take a unit's clock reads.
    QVERIFY2(run.longestStep() <= kTurnInterval + 1ms,
             qPrintable(QString::number(run.longestStep().count())));
    for (const Pause &p : run.pauses()) {
        QVERIFY(p.length > delay);
        QVERIFY(p.length <= delay + 2ms);
    }
}

void TestUpload::aLateOrEarlyTimerMakesNoPauseWrong_data()
{
    QTest::addColumn<Clock::Duration>("delay");
    QTest::addColumn<Clock::Duration>("late"); // how late the timer fires; negative: early

    // Within its lead a late timer costs the pause nothing: the rest is
    // slept and spun on the clock.
    QTest::newRow("10 ms, timer 2.5 ms late") << Clock::Duration(10ms) << Clock::Duration(2500us);
    QTest::newRow("80 ms, timer 1 ms late") << Clock::Duration(80ms) << Clock::Duration(1ms);
    QTest::newRow("1 s, timer 2.9 ms late") << Clock::Duration(1s) << Clock::Duration(2900us);
    // Later than its lead, the pause is longer by the difference, never shorter.
    QTest::newRow("10 ms, timer 20 ms late") << Clock::Duration(10ms) << Clock::Duration(20ms);
    // Early: the timer is armed again for the rest.
    QTest::newRow("80 ms, timer 1 ms early") << Clock::Duration(80ms) << Clock::Duration(-1ms);
    QTest::newRow("2 ms, timer 1 ms early") << Clock::Duration(2ms) << Clock::Duration(-1ms);
}

void TestUpload::aLateOrEarlyTimerMakesNoPauseWrong()
{
    QFETCH(Clock::Duration, delay);
    QFETCH(Clock::Duration, late);

    UploadRun run;
    run.late = late;
    QVERIFY(run.paced(byteUnits(bytesOf("abcdefgh")), delay).ok());
    const QList<Pause> pauses = run.pauses();
    QCOMPARE(pauses.size(), 8);
    const Clock::Duration over = std::max(late - kTimerLead, Clock::Duration::zero());
    for (const Pause &p : pauses) {
        QVERIFY2(p.length > delay, qPrintable(QString::number(p.length.count())));
        QVERIFY2(p.length <= delay + over + 1ms, qPrintable(QString::number(p.length.count())));
    }
}

void TestUpload::unitsGoOutUnchanged_data()
{
    QTest::addColumn<bool>("items");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("expected");

    const QByteArray all = allByteValues();
    QTest::newRow("bytes: every value, 128 and up included") << false << all << singleBytes(all);
    QTest::newRow("bytes: lead byte then ASCII") << false
                                                 << QByteArray("\x81"
                                                               "A\x9f\xfc",
                                                               4)
                                                 << singleBytes(QByteArray("\x81"
                                                                           "A\x9f\xfc",
                                                                           4));
    QTest::newRow("bytes: more than one piece")
        << false << numberedBytes(200000) << singleBytes(numberedBytes(200000));
    QTest::newRow("bytes: empty file") << false << QByteArray() << QList<QByteArray>{};
    QTest::newRow("items: quoted comma")
        << true << QByteArray("a,b,\"c,d\"") << QList<QByteArray>{"a\r", "b\r", "c,d\r"};
    QTest::newRow("items: two lines, CR LF")
        << true << QByteArray("1,2\r\n3\r\n") << QList<QByteArray>{"1\r", "2\r", "3\r"};
    // 髙 (FB FC) and half-width ｱ (B1) come back as the same code page 932 bytes.
    QTest::newRow("items: code page 932")
        << true << QByteArray("\xfb\xfc,\xb1") << QList<QByteArray>{"\xfb\xfc\r", "\xb1\r"};
    // Bytes that are no code page 932 character go as they are, not as "?".
    QTest::newRow("items: not code page 932") << true << QByteArray("\x41\x80\x42\x2c\x43\xff\x0d\x0a")
                                              << QList<QByteArray>{"\x41\x80\x42\r", "\x43\xff\r"};
    // A trail byte of 0x5C or 0x7C is not taken for anything else.
    QTest::newRow("items: trail bytes in ASCII range")
        << true << QByteArray("\x95\x5c,\x83\x7c") << QList<QByteArray>{"\x95\x5c\r", "\x83\x7c\r"};
    QTest::newRow("items: empty file") << true << QByteArray() << QList<QByteArray>{};
}

void TestUpload::unitsGoOutUnchanged()
{
    QFETCH(bool, items);
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, expected);

    UploadRun run;
    const UploadOutcome outcome = run.paced(items ? itemUnits(bytesOf(file)) : byteUnits(bytesOf(file)), 0ms);

    QVERIFY(outcome.ok());
    QCOMPARE(run.port.outputs, expected);
    QCOMPARE(outcome.sent, expected.size());
    QCOMPARE(run.counts, upTo(expected.size()));
}

void TestUpload::pauseIsNeverShorterThanDelay_data()
{
    QTest::addColumn<Clock::Duration>("delay");
    QTest::addColumn<Clock::Duration>("tick");

    // A tick that divides the delay makes one read land exactly on it; the
    // wait must go on past it.
    QTest::newRow("80 ms, clock in 1 us steps") << Clock::Duration(80ms) << Clock::Duration(1us);
    QTest::newRow("10 ms, clock in 1 ms steps") << Clock::Duration(10ms) << Clock::Duration(1ms);
    QTest::newRow("10 ms, clock in 3 ms steps") << Clock::Duration(10ms) << Clock::Duration(3ms);
    QTest::newRow("0, clock in 1 ns steps") << Clock::Duration(0) << Clock::Duration(1ns);
    QTest::newRow("0.3 ms, clock in 100 us steps") << Clock::Duration(300us) << Clock::Duration(100us);
}

void TestUpload::pauseIsNeverShorterThanDelay()
{
    QFETCH(Clock::Duration, delay);
    QFETCH(Clock::Duration, tick);

    UploadRun run;
    run.clock.setTick(tick);
    QVERIFY(run.paced(byteUnits(bytesOf("xyz")), delay).ok());

    const QList<Pause> pauses = run.pauses();
    QCOMPARE(pauses.size(), 3);
    for (const Pause &p : pauses) {
        QVERIFY2(p.length > delay, qPrintable(QString::number(p.length.count())));
        // It ends at the first read past the delay, not later.
        QVERIFY(p.lastBeforeEnd <= delay);
    }
}

void TestUpload::delayFromField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<Clock::Duration>>("expected");

    using Delay = std::optional<Clock::Duration>;
    // No number at all is no pause of 0: it is refused.
    QTest::newRow("empty") << QString() << Delay();
    QTest::newRow("spaces") << QStringLiteral("  ") << Delay();
    QTest::newRow("letters") << QStringLiteral("abc") << Delay();
    QTest::newRow("sign alone") << QStringLiteral("-") << Delay();
    QTest::newRow("hex prefix alone") << QStringLiteral("&h") << Delay();
    QTest::newRow("0") << QStringLiteral("0") << Delay(0);
    QTest::newRow("0.0") << QStringLiteral("0.0") << Delay(0);
    QTest::newRow("full-width 0") << QStringLiteral("０") << Delay(0);
    QTest::newRow("number, then letters") << QStringLiteral("3abc") << Delay(30ms);
    QTest::newRow("full-width 8") << QStringLiteral("８") << Delay(80ms);
    QTest::newRow("12") << QStringLiteral("12") << Delay(120ms);
    QTest::newRow("1") << QStringLiteral("1") << Delay(10ms);
    QTest::newRow("fraction") << QStringLiteral("2.5") << Delay(25ms);
    // 201 / 100 is a hair below 2.01 as a double.
    QTest::newRow("201") << QStringLiteral("201") << Delay(2010ms);
    QTest::newRow("6000: one minute, the longest") << QStringLiteral("6000") << Delay(kLongestDelay);
    QTest::newRow("6000.001") << QStringLiteral("6000.001") << Delay();
    QTest::newRow("6001") << QStringLiteral("6001") << Delay();
    QTest::newRow("negative") << QStringLiteral("-1") << Delay();
    // 10^299 hundredths: a pause of ages, not a frozen window.
    QTest::newRow("300 digits") << QStringLiteral("1") + QString(299, u'0') << Delay();
    // 300 hex digits read as the largest number, never infinity.
    QTest::newRow("hex past the largest number") << QStringLiteral("&h") + QString(300, u'F') << Delay();
}

void TestUpload::delayFromField()
{
    QFETCH(QString, text);
    QFETCH(std::optional<Clock::Duration>, expected);
    const std::optional<Clock::Duration> delay = ::delayFromField(text);
    QCOMPARE(delay.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(delay->count(), expected->count());

    // The same limits hold for whatever number the field reads as.
    for (double refused : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max(),
                           1e300, 6000.0001, -0.01})
        QVERIFY2(!delayFromHundredths(refused), qPrintable(QString::number(refused)));
}

void TestUpload::delayOfManyDigitsIsRefused()
{
    // More digits than a double can hold: the number reader must not turn
    // them into a pause of 0 either.
    const QString field = QStringLiteral("9").repeated(400);
    QVERIFY(!::delayFromField(field));
}

void TestUpload::lossStopsWithUnitsSent_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("okOutputs");
    QTest::addColumn<qint64>("sent");

    QTest::newRow("lost at the 8th byte") << true << 7 << qint64(7);
    QTest::newRow("lost at the first byte") << true << 0 << qint64(0);
    QTest::newRow("lost at the last byte") << true << 44 << qint64(44);
    QTest::newRow("port closed") << false << -1 << qint64(0);
}

void TestUpload::lossStopsWithUnitsSent()
{
    QFETCH(bool, open);
    QFETCH(int, okOutputs);
    QFETCH(qint64, sent);

    UploadRun run;
    if (!open)
        QVERIFY(run.port.setPortOpen(false));
    run.port.failOutputAfter(okOutputs);
    const UploadOutcome outcome = run.paced(byteUnits(bytesOf(QByteArray(45, 'q'))), 1ms);

    QVERIFY(!outcome.ok());
    QVERIFY(!outcome.stopped);
    QVERIFY(outcome.failure);
    if (open) {
        // The write that failed is the line's loss, which ends the upload.
        QCOMPARE(outcome.failure->cause, Cause::Lost);
        QCOMPARE(outcome.failure->detail, QStringLiteral("Input/output error"));
        // The upload tells what of it went, not the port's count of what waited.
        QCOMPARE(outcome.failure->unsent, 0);
        QVERIFY(!run.port.portOpen());
    } else {
        QCOMPARE(outcome.failure->cause, Cause::Closed);
    }
    QCOMPARE(outcome.sent, sent);
    QCOMPARE(run.port.outputs.size(), sent);
    // The counter stays at the units that went out.
    QCOMPARE(run.counts, upTo(sent));
    QVERIFY(!run.timer.pending());
}

void TestUpload::lossInTheLastPauseLeavesTheUploadComplete()
{
    UploadRun run;
    run.beforeFiring = [&] {
        if (run.port.outputs.size() == 3 && run.port.portOpen())
            run.port.loseLine(QStringLiteral("gone"));
    };
    const UploadOutcome outcome = run.paced(byteUnits(bytesOf("abc")), 80ms);
    QVERIFY(outcome.ok());
    QCOMPARE(outcome.sent, 3);
    QVERIFY(outcome.lostAfter);
    QCOMPARE(outcome.lostAfter->detail, QStringLiteral("gone"));

    // In an earlier pause the loss ends the upload short.
    UploadRun early;
    early.beforeFiring = [&] {
        if (early.port.outputs.size() == 2 && early.port.portOpen())
            early.port.loseLine(QStringLiteral("gone"));
    };
    const UploadOutcome cut = early.paced(byteUnits(bytesOf("abc")), 80ms);
    QCOMPARE(cut.sent, 2);
    QVERIFY(cut.failure && cut.failure->cause == Cause::Lost);
    QVERIFY(!cut.lostAfter);
}

void TestUpload::stopEndsAtOnce_data()
{
    QTest::addColumn<Clock::Duration>("delay");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("stopAt"); // asked at the first turn once this many went out
    QTest::addColumn<bool>("stopped");

    QTest::newRow("in the pause after the 3rd of 10, at 1 s") << Clock::Duration(1s) << 10 << 3 << true;
    QTest::newRow("between units without a pause") << Clock::Duration(0) << 5000 << 1 << true;
    // Asked in the last pause, when every unit went out: the upload ended.
    QTest::newRow("after the last unit") << Clock::Duration(80ms) << 10 << 10 << false;
}

void TestUpload::stopEndsAtOnce()
{
    QFETCH(Clock::Duration, delay);
    QFETCH(int, units);
    QFETCH(int, stopAt);
    QFETCH(bool, stopped);

    UploadRun run;
    run.stopWhen = [&] { return run.port.outputs.size() >= stopAt; };
    const QByteArray file = numberedBytes(units);
    const UploadOutcome outcome = run.paced(byteUnits(bytesOf(file)), delay);

    QVERIFY(!outcome.failure);
    QCOMPARE(outcome.stopped, stopped);
    QCOMPARE(outcome.ok(), !stopped);
    if (delay > Clock::Duration(0)) {
        QCOMPARE(outcome.sent, stopped ? stopAt : units);
    } else {
        // Without a pause the event loop has a turn every few milliseconds of units.
        QVERIFY(outcome.sent >= stopAt && outcome.sent < units);
    }
    QCOMPARE(run.port.outputs, singleBytes(file.left(outcome.sent)));
    QCOMPARE(run.counts.last(), outcome.sent);
    QVERIFY(!run.timer.pending());
    // The pause in which the stop came is cut short.
    if (stopped && delay > Clock::Duration(0))
        QVERIFY(run.pauses().last().length < delay);
}

void TestUpload::heldUnitIsWaitedForAndPausedAfter_data()
{
    QTest::addColumn<bool>("items");
    QTest::addColumn<qsizetype>("taken"); // bytes the line takes before it holds

    QTest::newRow("bytes: the 4th held") << false << qsizetype(3);
    // The line holds the third item after its first byte.
    QTest::newRow("items: the 3rd held within") << true << qsizetype(7);
}

void TestUpload::heldUnitIsWaitedForAndPausedAfter()
{
    QFETCH(bool, items);
    QFETCH(qsizetype, taken);

    UploadRun run;
    run.port.holdLineAfter(taken);
    // The line is held while the event loop has five turns, then takes all.
    int turns = 0;
    Clock::Duration released{};
    run.beforeFiring = [&] {
        if (!run.timer.pending() && run.port.outputWaiting() > 0 && ++turns == 5) {
            run.clock.idle(500ms);
            released = run.clock.current();
            run.port.releaseLine();
        }
    };
    const QByteArray file = items ? QByteArray("ab,cd,ef,gh") : QByteArray("abcdefgh");
    const Clock::Duration delay = 80ms;
    const UploadOutcome outcome =
        run.paced(items ? itemUnits(bytesOf(file)) : byteUnits(bytesOf(file)), delay);

    QVERIFY(outcome.ok());
    QCOMPARE(outcome.sent, items ? 4 : 8);
    QCOMPARE(run.port.outputs.join(), items ? QByteArray("ab\rcd\ref\rgh\r") : file);
    QCOMPARE(turns, 5);
    // The held unit went when the line took it, and the pause after it ran
    // from that moment.
    QList<Clock::Duration> after;
    for (const Event &e : std::as_const(run.log)) {
        if (e.kind == Event::Output && e.value >= released)
            after << e.value;
    }
    QVERIFY(after.size() >= 2);
    QCOMPARE(after[0], released);
    QVERIFY(after[1] - after[0] > delay);
    QVERIFY(after[1] - after[0] <= delay + 2ms);
}

void TestUpload::heldLineStopsInTheUnitInFlight_data()
{
    QTest::addColumn<int>("kind"); // 0 bytes, 1 items, 2 blocks
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qsizetype>("taken"); // bytes the line takes before it holds
    QTest::addColumn<QList<QByteArray>>("outputs");
    QTest::addColumn<qint64>("sent");

    QTest::newRow("bytes: held at the 8th")
        << 0 << QByteArray("abcdefghij") << qsizetype(7) << singleBytes("abcdefg") << qint64(7);
    // The third item went out in part: it is not counted.
    QTest::newRow("items: held within the 3rd") << 1 << QByteArray("ab,cd,ef,gh") << qsizetype(7)
                                                << QList<QByteArray>{"ab\r", "cd\r", "e"} << qint64(2);
    // The count is in bytes: the part of the block the line took went out.
    const QByteArray blocks = numberedBytes(2000);
    QTest::newRow("blocks: held within the 2nd")
        << 2 << blocks << qsizetype(700) << QList<QByteArray>{blocks.left(512), blocks.mid(512, 188)}
        << qint64(700);
    QTest::newRow("blocks: held from the start")
        << 2 << blocks << qsizetype(0) << QList<QByteArray>{} << qint64(0);
}

void TestUpload::heldLineStopsInTheUnitInFlight()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, file);
    QFETCH(qsizetype, taken);
    QFETCH(QList<QByteArray>, outputs);
    QFETCH(qint64, sent);

    // The stop comes while the line holds the output, never before.
    UploadRun run;
    run.port.holdLineAfter(taken);
    int turns = 0;
    run.stopWhen = [&] { return !run.timer.pending() && run.port.outputWaiting() > 0 && ++turns >= 3; };
    const UploadOutcome outcome = kind == 2
        ? run.blocks(file)
        : run.paced(kind == 0 ? byteUnits(bytesOf(file)) : itemUnits(bytesOf(file)), 1ms);
    QVERIFY(outcome.stopped);
    QVERIFY(!outcome.failure);
    QCOMPARE(outcome.sent, sent);
    QCOMPARE(run.port.outputs, outputs);
    if (kind != 2)
        QCOMPARE(run.counts.last(), sent);
    // What waited is dropped: the line, free again, gets nothing more.
    QCOMPARE(run.port.outputWaiting(), 0);
    QVERIFY(!run.port.watchingRoom());
    run.port.releaseLine();
    QCOMPARE(run.port.outputs, outputs);
}

void TestUpload::readFailureStopsWithWhatWasSent_data()
{
    QTest::addColumn<int>("kind"); // 0 bytes, 1 items, 2 blocks
    QTest::addColumn<QByteArray>("good");
    QTest::addColumn<qint64>("sent");

    QTest::newRow("bytes") << 0 << QByteArray("abcdefg") << qint64(7);
    // The item cut short by the failure does not go out.
    QTest::newRow("items") << 1 << QByteArray("a,b,cut") << qint64(2);
    // A short block is the end; a failure shows when the one after a full block is read.
    QTest::newRow("blocks") << 2 << numberedBytes(1024) << qint64(1024);
    QTest::newRow("blocks: nothing read") << 2 << QByteArray() << qint64(0);
}

void TestUpload::readFailureStopsWithWhatWasSent()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, good);
    QFETCH(qint64, sent);

    UploadRun run;
    const UploadOutcome outcome = kind == 2
        ? run.blocks(failingAfter(good))
        : run.paced(kind == 0 ? byteUnits(failingAfter(good)) : itemUnits(failingAfter(good)), 1ms);
    if (kind == 2)
        QCOMPARE(run.port.outputs.join(), good);
    else
        QCOMPARE(run.port.outputs.size(), sent);
    QCOMPARE(outcome.sent, sent);
    QCOMPARE(told(outcome), QStringLiteral("ファイル f を読めません: Input/output error"));
    QVERIFY(!outcome.ok());
}

void TestUpload::itemLongerThanTheLongestStops()
{
    const QByteArray longest(kLongestItem, 'L');
    UploadRun run;
    const UploadOutcome outcome = run.paced(itemUnits(bytesOf("a," + longest + ',' + longest + "L,b")), 0ms);

    QCOMPARE(outcome.sent, 2);
    QCOMPARE(run.port.outputs, (QList<QByteArray>{"a\r", longest + '\r'}));
    QVERIFY(!outcome.ok());
    QVERIFY2(told(outcome).contains(QString::number(kLongestItem)), qPrintable(told(outcome)));
}

void TestUpload::blockUploadSplitsInto512_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QList<qsizetype>>("blocks");

    QTest::newRow("0") << qsizetype(0) << QList<qsizetype>{};
    QTest::newRow("100") << qsizetype(100) << QList<qsizetype>{100};
    QTest::newRow("512") << qsizetype(512) << QList<qsizetype>{512};
    QTest::newRow("513") << qsizetype(513) << QList<qsizetype>{512, 1};
    QTest::newRow("1024") << qsizetype(1024) << QList<qsizetype>{512, 512};
    QTest::newRow("1537") << qsizetype(1537) << QList<qsizetype>{512, 512, 512, 1};
    QTest::newRow("200 blocks") << qsizetype(200 * 512) << QList<qsizetype>(200, 512);
}

void TestUpload::blockUploadSplitsInto512()
{
    QFETCH(qsizetype, size);
    QFETCH(QList<qsizetype>, blocks);

    const QByteArray file = numberedBytes(size);
    UploadRun run;
    const UploadOutcome outcome = run.blocks(file);

    QVERIFY(outcome.ok());
    QCOMPARE(outcome.sent, size);
    QList<qsizetype> sizes;
    for (const QByteArray &block : run.port.outputs)
        sizes << block.size();
    QCOMPARE(sizes, blocks);
    QCOMPARE(run.port.outputs.join(), file);
    // The event loop has a turn every 64 blocks while the line takes them.
    const bool turned =
        std::any_of(run.log.cbegin(), run.log.cend(), [](const Event &e) { return e.kind == Event::Armed; });
    QCOMPARE(turned, blocks.size() > 64);
    QVERIFY(run.longestStep() < kTurnInterval);

    // Asked to stop at the first turn, it stops after the blocks that went.
    if (blocks.size() > 64) {
        UploadRun stopped;
        stopped.stopWhen = [] { return true; };
        const UploadOutcome stop = stopped.blocks(file);
        QVERIFY(stop.stopped);
        QCOMPARE(stop.sent, 64 * 512);
        QCOMPARE(stopped.port.outputs.join(), file.left(64 * 512));
    }
}

void TestUpload::blockLossStopsWithBytesSent_data()
{
    QTest::addColumn<int>("okOutputs");
    QTest::addColumn<qint64>("sent");

    // 2000 bytes go out as 512, 512, 512 and 464.
    QTest::newRow("first block") << 0 << qint64(0);
    QTest::newRow("second block") << 1 << qint64(512);
    QTest::newRow("last, short block") << 3 << qint64(1536);
}

void TestUpload::blockLossStopsWithBytesSent()
{
    QFETCH(int, okOutputs);
    QFETCH(qint64, sent);

    UploadRun run;
    run.port.failOutputAfter(okOutputs);
    const UploadOutcome outcome = run.blocks(numberedBytes(2000));

    QVERIFY(!outcome.ok());
    QVERIFY(outcome.failure && outcome.failure->cause == Cause::Lost);
    QCOMPARE(outcome.sent, sent);
    QCOMPARE(run.port.outputs.size(), okOutputs);
}

QTEST_GUILESS_MAIN(TestUpload)
#include "tst_upload.moc"
