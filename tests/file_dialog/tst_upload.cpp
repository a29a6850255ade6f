#include "file_dialog/upload.h"

#include "tests/support/fake_clock.h"
#include "tests/support/port_double.h"

#include <QTest>

#include <chrono>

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
    explicit TimelineClock(QList<Event> &log) : m_log(log) {}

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
    Clock::Duration lastBeforeEnd{}; // the read before the last, minus t0
};

// A paced upload on the port double and the timeline clock.
struct PacedRun {
    QList<Event> log;
    PortDouble port;
    TimelineClock clock{log};
    QList<qint64> counts;

    PacedRun() { port.setPortOpen(true); }

    UploadOutcome run(const UnitSource &source, Clock::Duration delay)
    {
        UploadContext context{port, clock, [this] { log << Event{Event::Pump}; }};
        const UnitSource logged = [this, source] {
            log << Event{Event::Unit};
            return source();
        };
        return PacedSend(logged, delay, context, [this](qint64 count) {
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

    QList<Pause> pauses() const
    {
        QList<Pause> result;
        QList<Clock::Duration> reads;
        Clock::Duration slept{};
        const auto close = [&] {
            if (reads.size() >= 2)
                result << Pause{reads.last() - reads.first(), slept,
                                reads[reads.size() - 2] - reads.first()};
            reads.clear();
            slept = {};
        };
        for (const Event &e : log) {
            if (e.kind == Event::Now)
                reads << e.value;
            else if (e.kind == Event::Sleep)
                slept += e.value;
            else
                close();
        }
        close();
        return result;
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

    BlockRun() { port.setPortOpen(true); }

    UploadOutcome run(const QByteArray &file)
    {
        UploadContext context{port, clock, [this] { pumpsAfter << port.outputs.size(); }};
        return BlockUpload(file, context);
    }
};

QByteArray numberedBytes(qsizetype size)
{
    QByteArray file(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        file[i] = char((i * 7 + i / 256) & 0xff);
    return file;
}

} // namespace

class TestUpload : public QObject
{
    Q_OBJECT

private slots:
    void byteUploadSendsEachByteWithPauseAndPump();
    void unitsGoOutUnchanged_data();
    void unitsGoOutUnchanged();
    void pauseIsNeverShorterThanDelay_data();
    void pauseIsNeverShorterThanDelay();
    void delayFromField_data();
    void delayFromField();
    void pacedFailureStopsWithUnitsSent_data();
    void pacedFailureStopsWithUnitsSent();
    void blockUploadSplitsInto512_data();
    void blockUploadSplitsInto512();
    void blockFailureStopsWithBytesSent_data();
    void blockFailureStopsWithBytesSent();
};

void TestUpload::byteUploadSendsEachByteWithPauseAndPump()
{
    QByteArray file;
    for (int i = 0; i < 45; ++i)
        file.append(char('A' + i % 26));
    const Clock::Duration delay = 80ms;

    PacedRun run;
    const UploadOutcome outcome = run.run(ByteUnits(file), delay);

    QVERIFY(outcome.ok());
    QCOMPARE(outcome.sent, 45);
    QCOMPARE(run.port.outputs, singleBytes(file));
    QCOMPARE(run.counts, upTo(45));
    // The counter before every unit and after the last; the pump after the
    // 20th and the 40th unit's pause and nowhere else.
    const QString twenty = QStringLiteral("cu").repeated(20) + u'p';
    QCOMPARE(run.script(), twenty + twenty + QStringLiteral("cu").repeated(6));

    const QList<Pause> pauses = run.pauses();
    QCOMPARE(pauses.size(), 45);
    for (const Pause &p : pauses) {
        QVERIFY(p.length > delay);
        QVERIFY(p.length <= delay + 2ms);
        // Most of the pause is slept, not spent reading the clock.
        QVERIFY(p.slept >= delay - 2ms);
    }
}

void TestUpload::unitsGoOutUnchanged_data()
{
    QTest::addColumn<bool>("items");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("expected");

    const QByteArray all = allByteValues();
    QTest::newRow("bytes: every value, 128 and up included") << false << all << singleBytes(all);
    QTest::newRow("bytes: lead byte then ASCII") << false << QByteArray("\x81" "A\x9f\xfc", 4)
                                                 << singleBytes(QByteArray("\x81" "A\x9f\xfc", 4));
    QTest::newRow("bytes: empty file") << false << QByteArray() << QList<QByteArray>{};
    QTest::newRow("items: quoted comma") << true << QByteArray("a,b,\"c,d\"")
                                         << QList<QByteArray>{"a\r", "b\r", "c,d\r"};
    QTest::newRow("items: two lines, CR LF") << true << QByteArray("1,2\r\n3\r\n")
                                             << QList<QByteArray>{"1\r", "2\r", "3\r"};
    // 髙 (FB FC) and half-width ｱ (B1) come back as the same code page 932 bytes.
    QTest::newRow("items: code page 932") << true << QByteArray("\xfb\xfc,\xb1")
                                          << QList<QByteArray>{"\xfb\xfc\r", "\xb1\r"};
    QTest::newRow("items: empty file") << true << QByteArray() << QList<QByteArray>{};
}

void TestUpload::unitsGoOutUnchanged()
{
    QFETCH(bool, items);
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, expected);

    PacedRun run;
    const UploadOutcome outcome = run.run(items ? ItemUnits(file) : ByteUnits(file), 0ms);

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
    QTest::newRow("0.3 ms, clock in 100 us steps") << Clock::Duration(300us)
                                                  << Clock::Duration(100us);
}

void TestUpload::pauseIsNeverShorterThanDelay()
{
    QFETCH(Clock::Duration, delay);
    QFETCH(Clock::Duration, tick);

    PacedRun run;
    run.clock.setTick(tick);
    QVERIFY(run.run(ByteUnits("xyz"), delay).ok());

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
    QTest::addColumn<Clock::Duration>("expected");

    QTest::newRow("empty") << QString() << Clock::Duration(0);
    QTest::newRow("letters") << QStringLiteral("abc") << Clock::Duration(0);
    QTest::newRow("full-width 8") << QStringLiteral("８") << Clock::Duration(80ms);
    QTest::newRow("12") << QStringLiteral("12") << Clock::Duration(120ms);
    QTest::newRow("1") << QStringLiteral("1") << Clock::Duration(10ms);
    QTest::newRow("fraction") << QStringLiteral("2.5") << Clock::Duration(25ms);
    // 201 / 100 is a hair below 2.01 as a double.
    QTest::newRow("201") << QStringLiteral("201") << Clock::Duration(2010ms);
}

void TestUpload::delayFromField()
{
    QFETCH(QString, text);
    QFETCH(Clock::Duration, expected);
    QCOMPARE(DelayFromField(text).count(), expected.count());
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
        run.port.setPortOpen(false);
    run.port.failOutputAfter(okOutputs);
    const UploadOutcome outcome = run.run(ByteUnits(QByteArray(45, 'q')), 1ms);

    QVERIFY(!outcome.ok());
    QCOMPARE(outcome.error, run.port.errorString());
    QCOMPARE(outcome.sent, sent);
    QCOMPARE(run.port.outputs.size(), sent);
    // The counter stays at the units that went out.
    QCOMPARE(run.counts, upTo(sent));
    QCOMPARE(run.pauses().size(), sent);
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
    QCOMPARE(outcome.error, run.port.errorString());
    QCOMPARE(outcome.sent, sent);
    QCOMPARE(run.port.outputs.size(), okOutputs);
    QCOMPARE(run.pumpsAfter.size(), okOutputs);
}

QTEST_GUILESS_MAIN(TestUpload)
#include "tst_upload.moc"
