#include "file_dialog/upload.h"

#include "failure_text/failure_text.h"
#include "platform/number_text.h"
#include "tests/support/fake_clock.h"
#include "tests/support/port_double.h"

#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

// What happened during an upload, in order: the counter shown, a unit asked
// for, a pump run, a clock read or a sleep.
struct Event {
    enum Kind { Count, Unit, Pump, Now, Sleep };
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

private:
    FakeClock m_inner;
    QList<Event> &m_log;
};

// One pause as the timeline shows it: from the first clock read after a unit
// was handed over (t0) to the read that ended the wait.
struct Pause {
    Clock::Duration length{};
    Clock::Duration slept{};
    Clock::Duration lastBeforeEnd{};       // the read before the last, minus t0
    QList<Clock::Duration> pumpsBeforeEnd; // how long before its end each pump ran
};

// A paced upload on the port double and the timeline clock.
struct PacedRun {
    QList<Event> log;
    PortDouble port;
    TimelineClock clock{log};
    QList<qint64> counts;

    // The double opens unless told to fail.
    PacedRun() { (void)port.setPortOpen(true); }

    // Asked after every pump: true stops the upload.
    std::function<bool()> stopWhen;

    UploadOutcome run(const UnitSource &source, Clock::Duration delay)
    {
        UploadContext context{port, clock, [this] { log << Event{Event::Pump}; },
                              [this] { return stopWhen && stopWhen(); }};
        const UnitSource logged = [this, source](std::optional<Failure> *failure) {
            log << Event{Event::Unit};
            return source(failure);
        };
        return pacedSend(logged, delay, context, [this](qint64 count) {
            counts << count;
            log << Event{Event::Count};
        });
    }

    // The order of counter, unit and pump events, as letters c, u and p.
    QString script() const
    {
        QString s;
        for (const Event &e : log) {
            if (e.kind == Event::Count)
                s += u'c';
            else if (e.kind == Event::Unit)
                s += u'u';
            else if (e.kind == Event::Pump)
                s += u'p';
        }
        return s;
    }

    // Pumps run inside a pause, so they belong to it; the counter and the
    // next unit end it.
    QList<Pause> pauses() const
    {
        QList<Pause> result;
        QList<Clock::Duration> reads;
        QList<Clock::Duration> pumps;
        Clock::Duration slept{};
        const auto close = [&] {
            if (reads.size() >= 2) {
                Pause p{reads.last() - reads.first(), slept, reads[reads.size() - 2] - reads.first(), {}};
                for (Clock::Duration at : pumps)
                    p.pumpsBeforeEnd << reads.last() - at;
                result << p;
            }
            reads.clear();
            pumps.clear();
            slept = {};
        };
        for (const Event &e : log) {
            if (e.kind == Event::Now)
                reads << e.value;
            else if (e.kind == Event::Sleep)
                slept += e.value;
            else if (e.kind == Event::Pump && !reads.isEmpty())
                pumps << reads.last();
            else if (e.kind != Event::Pump)
                close();
        }
        close();
        return result;
    }

    // The longest time without a pump, on the fake clock, from the start to
    // the end of the upload.
    Clock::Duration longestWithoutPump() const
    {
        Clock::Duration last{};
        Clock::Duration now{};
        Clock::Duration longest{};
        bool started = false;
        for (const Event &e : log) {
            if (e.kind == Event::Now) {
                now = e.value;
                if (!started)
                    last = now;
                started = true;
            } else if (e.kind == Event::Pump) {
                longest = std::max(longest, now - last);
                last = now;
            }
        }
        return std::max(longest, now - last);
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

// A block upload on the port double, noting how many blocks had gone out at
// each pump.
struct BlockRun {
    PortDouble port;
    FakeClock clock;
    QList<qsizetype> pumpsAfter;

    BlockRun() { (void)port.setPortOpen(true); }

    std::function<bool()> stopWhen;

    UploadOutcome run(const ByteSource &bytes)
    {
        UploadContext context{port, clock, [this] { pumpsAfter << port.outputs.size(); },
                              [this] { return stopWhen && stopWhen(); }};
        return blockUpload(bytes, context);
    }
    UploadOutcome run(const QByteArray &file) { return run(bytesOf(file)); }
};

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
    void pumpRunsThroughoutAndNotAtThePauseEnd_data();
    void pumpRunsThroughoutAndNotAtThePauseEnd();
    void unitsGoOutUnchanged_data();
    void unitsGoOutUnchanged();
    void pauseIsNeverShorterThanDelay_data();
    void pauseIsNeverShorterThanDelay();
    void delayFromField_data();
    void delayFromField();
    void delayOfManyDigitsIsRefused();
    void pacedFailureStopsWithUnitsSent_data();
    void pacedFailureStopsWithUnitsSent();
    void stopAfterTheUnitInFlight_data();
    void stopAfterTheUnitInFlight();
    void heldLineStopsInTheUnitInFlight_data();
    void heldLineStopsInTheUnitInFlight();
    void readFailureStopsWithWhatWasSent_data();
    void readFailureStopsWithWhatWasSent();
    void itemLongerThanTheLongestStops();
    void blockUploadSplitsInto512_data();
    void blockUploadSplitsInto512();
    void blockFailureStopsWithBytesSent_data();
    void blockFailureStopsWithBytesSent();
};

void TestUpload::byteUploadSendsEachByteWithItsPause()
{
    QByteArray file;
    for (int i = 0; i < 45; ++i)
        file.append(char('A' + i % 26));
    const Clock::Duration delay = 80ms;

    PacedRun run;
    const UploadOutcome outcome = run.run(byteUnits(bytesOf(file)), delay);

    QVERIFY(outcome.ok());
    QCOMPARE(outcome.sent, 45);
    QCOMPARE(run.port.outputs, singleBytes(file));
    QCOMPARE(run.counts, upTo(45));
    // The counter before every unit is asked for, and before the end is found.
    QString units = run.script();
    units.remove(u'p');
    QCOMPARE(units, QStringLiteral("cu").repeated(46));

    const QList<Pause> pauses = run.pauses();
    QCOMPARE(pauses.size(), 45);
    for (const Pause &p : pauses) {
        QVERIFY(p.length > delay);
        QVERIFY(p.length <= delay + 2ms);
        // Most of the pause is slept, not spent reading the clock (each read
        // of this clock takes 0.1 ms).
        QVERIFY(p.slept >= delay * 9 / 10);
    }
}

void TestUpload::pumpRunsThroughoutAndNotAtThePauseEnd_data()
{
    QTest::addColumn<Clock::Duration>("delay");
    QTest::addColumn<int>("units"); // short pauses take many units to span several pump intervals
    QTest::newRow("no pause") << Clock::Duration(0) << 500;
    QTest::newRow("1 ms") << Clock::Duration(1ms) << 50;
    QTest::newRow("2 ms") << Clock::Duration(2ms) << 50;
    // Just over 2 ms: the pause is within 2 ms of its end by the time it begins.
    QTest::newRow("2.000001 ms (0.2000001)") << Clock::Duration(2000001ns) << 50;
    QTest::newRow("2.2 ms, room for a pump") << Clock::Duration(2200us) << 50;
    QTest::newRow("10 ms (1)") << Clock::Duration(10ms) << 5;
    QTest::newRow("80 ms (8)") << Clock::Duration(80ms) << 5;
    QTest::newRow("1 s (100)") << Clock::Duration(1s) << 5;
    QTest::newRow("1 min (6000)") << Clock::Duration(kLongestDelay) << 5;
}

void TestUpload::pumpRunsThroughoutAndNotAtThePauseEnd()
{
    QFETCH(Clock::Duration, delay);
    QFETCH(int, units);

    PacedRun run;
    const QByteArray file(units, 'p');
    QVERIFY(run.run(byteUnits(bytesOf(file)), delay).ok());
    QCOMPARE(run.port.outputs.size(), file.size());

    // The window answers within a few milliseconds however long the pause:
    // the pump at least every 10 ms, also when that falls in the last 2 ms of
    // a pause.
    QVERIFY2(run.longestWithoutPump() <= 10ms, qPrintable(QString::number(run.longestWithoutPump().count())));
    // A pump near the end of a pause could make it longer than asked.
    for (const Pause &p : run.pauses()) {
        QVERIFY(p.length > delay);
        QVERIFY(p.length <= delay + 2ms);
        if (delay >= 20ms) {
            QVERIFY(!p.pumpsBeforeEnd.isEmpty());
            for (Clock::Duration beforeEnd : p.pumpsBeforeEnd)
                QVERIFY(beforeEnd >= 2ms);
        }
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

    PacedRun run;
    const UploadOutcome outcome = run.run(items ? itemUnits(bytesOf(file)) : byteUnits(bytesOf(file)), 0ms);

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

    PacedRun run;
    run.clock.setTick(tick);
    QVERIFY(run.run(byteUnits(bytesOf("xyz")), delay).ok());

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

void TestUpload::pacedFailureStopsWithUnitsSent_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("okOutputs");
    QTest::addColumn<qint64>("sent");

    QTest::newRow("fails at the 8th byte") << true << 7 << qint64(7);
    QTest::newRow("fails at the first byte") << true << 0 << qint64(0);
    QTest::newRow("fails at the last byte") << true << 44 << qint64(44);
    QTest::newRow("port closed") << false << -1 << qint64(0);
}

void TestUpload::pacedFailureStopsWithUnitsSent()
{
    QFETCH(bool, open);
    QFETCH(int, okOutputs);
    QFETCH(qint64, sent);

    PacedRun run;
    if (!open)
        QVERIFY(run.port.setPortOpen(false));
    run.port.failOutputAfter(okOutputs);
    const UploadOutcome outcome = run.run(byteUnits(bytesOf(QByteArray(45, 'q'))), 1ms);

    QVERIFY(!outcome.ok());
    QVERIFY(!outcome.stopped);
    // The upload's error is the port's message for the failure: a further
    // output fails the same way.
    QCOMPARE(told(outcome, run.port.deviceName()),
             portFailureText(run.port.deviceName(), run.port.output(QByteArrayView("x")).failure()));
    QCOMPARE(outcome.sent, sent);
    QCOMPARE(run.port.outputs.size(), sent);
    // The counter stays at the units that went out.
    QCOMPARE(run.counts, upTo(sent));
    QCOMPARE(run.pauses().size(), sent);
}

void TestUpload::stopAfterTheUnitInFlight_data()
{
    QTest::addColumn<Clock::Duration>("delay");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("stopAt"); // asked at the first pump once this many went out
    QTest::addColumn<bool>("stopped");

    QTest::newRow("in the pause after the 3rd of 10, at 1 s") << Clock::Duration(1s) << 10 << 3 << true;
    QTest::newRow("between units without a pause") << Clock::Duration(0) << 5000 << 1 << true;
    // Asked in the last pause, when every unit went out: the upload ended.
    QTest::newRow("after the last unit") << Clock::Duration(80ms) << 10 << 10 << false;
}

void TestUpload::stopAfterTheUnitInFlight()
{
    QFETCH(Clock::Duration, delay);
    QFETCH(int, units);
    QFETCH(int, stopAt);
    QFETCH(bool, stopped);

    PacedRun run;
    run.stopWhen = [&] { return run.port.outputs.size() >= stopAt; };
    const QByteArray file = numberedBytes(units);
    const UploadOutcome outcome = run.run(byteUnits(bytesOf(file)), delay);

    QVERIFY(!outcome.failure);
    QCOMPARE(outcome.stopped, stopped);
    QCOMPARE(outcome.ok(), !stopped);
    if (delay > Clock::Duration(0)) {
        QCOMPARE(outcome.sent, stopped ? stopAt : units);
    } else {
        // Without a pause the pump runs every few milliseconds of units.
        QVERIFY(outcome.sent >= stopAt && outcome.sent < units);
    }
    QCOMPARE(run.port.outputs, singleBytes(file.left(outcome.sent)));
    QCOMPARE(run.counts.last(), outcome.sent);
    // The pause in which the stop came is cut short.
    if (stopped && delay > Clock::Duration(0))
        QVERIFY(run.pauses().last().length < delay);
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
    UploadOutcome outcome;
    QList<QByteArray> went;
    if (kind == 2) {
        BlockRun run;
        run.port.holdLineAfter(taken);
        run.stopWhen = [&] { return run.port.heldAsks >= 3; };
        outcome = run.run(file);
        went = run.port.outputs;
    } else {
        PacedRun run;
        run.port.holdLineAfter(taken);
        run.stopWhen = [&] { return run.port.heldAsks >= 3; };
        outcome = run.run(kind == 0 ? byteUnits(bytesOf(file)) : itemUnits(bytesOf(file)), 1ms);
        went = run.port.outputs;
        QCOMPARE(run.counts.last(), sent);
    }
    QVERIFY(outcome.stopped);
    QVERIFY2(!outcome.failure, qPrintable(told(outcome)));
    QCOMPARE(outcome.sent, sent);
    QCOMPARE(went, outputs);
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

    UploadOutcome outcome;
    if (kind == 2) {
        BlockRun run;
        outcome = run.run(failingAfter(good));
        QCOMPARE(run.port.outputs.join(), good);
    } else {
        PacedRun run;
        outcome = run.run(kind == 0 ? byteUnits(failingAfter(good)) : itemUnits(failingAfter(good)), 1ms);
        QCOMPARE(run.port.outputs.size(), sent);
    }
    QCOMPARE(outcome.sent, sent);
    QCOMPARE(told(outcome), QStringLiteral("ファイル f を読めません: Input/output error"));
    QVERIFY(!outcome.ok());
}

void TestUpload::itemLongerThanTheLongestStops()
{
    const QByteArray longest(kLongestItem, 'L');
    PacedRun run;
    const UploadOutcome outcome = run.run(itemUnits(bytesOf("a," + longest + ',' + longest + "L,b")), 0ms);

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
}

void TestUpload::blockUploadSplitsInto512()
{
    QFETCH(qsizetype, size);
    QFETCH(QList<qsizetype>, blocks);

    const QByteArray file = numberedBytes(size);
    BlockRun run;
    const UploadOutcome outcome = run.run(file);

    QVERIFY(outcome.ok());
    QCOMPARE(outcome.sent, size);
    QList<qsizetype> sizes;
    for (const QByteArray &block : run.port.outputs)
        sizes << block.size();
    QCOMPARE(sizes, blocks);
    QCOMPARE(run.port.outputs.join(), file);
    // A pump after every block but the last.
    QList<qsizetype> expectedPumps;
    for (qsizetype i = 1; i < blocks.size(); ++i)
        expectedPumps << i;
    QCOMPARE(run.pumpsAfter, expectedPumps);

    // Asked to stop, it stops at the first pump, after the block in flight.
    if (blocks.size() >= 2) {
        BlockRun stopped;
        stopped.stopWhen = [] { return true; };
        const UploadOutcome stop = stopped.run(file);
        QVERIFY(stop.stopped);
        QCOMPARE(stop.sent, 512);
        QCOMPARE(stopped.port.outputs.join(), file.left(512));
    }
}

void TestUpload::blockFailureStopsWithBytesSent_data()
{
    QTest::addColumn<int>("okOutputs");
    QTest::addColumn<qint64>("sent");

    // 2000 bytes go out as 512, 512, 512 and 464.
    QTest::newRow("first block") << 0 << qint64(0);
    QTest::newRow("second block") << 1 << qint64(512);
    QTest::newRow("last, short block") << 3 << qint64(1536);
}

void TestUpload::blockFailureStopsWithBytesSent()
{
    QFETCH(int, okOutputs);
    QFETCH(qint64, sent);

    BlockRun run;
    run.port.failOutputAfter(okOutputs);
    const UploadOutcome outcome = run.run(numberedBytes(2000));

    QVERIFY(!outcome.ok());
    // The upload's error is the port's message for the failure: a further
    // output fails the same way.
    QCOMPARE(told(outcome, run.port.deviceName()),
             portFailureText(run.port.deviceName(), run.port.output(QByteArrayView("x")).failure()));
    QCOMPARE(outcome.sent, sent);
    QCOMPARE(run.port.outputs.size(), okOutputs);
    QCOMPARE(run.pumpsAfter.size(), okOutputs);
}

QTEST_GUILESS_MAIN(TestUpload)
#include "tst_upload.moc"
