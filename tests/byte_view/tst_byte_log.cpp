/*
 * Feeds a ByteLog with timed reads in both directions and compares the rows it forms with expected
 * lines. Time comes from a fake clock, so the gaps that split rows are exact and no test waits.
 * The table-driven test covers how rows start and how code page 932 text is shown, including pairs
 * split between rows. The other tests cover the size bound, which drops whole old rows, and
 * clear(), after which offsets go on counting.
 */
#include "byte_view/byte_log.h"
#include "platform/codepage932.h"
#include "tests/support/fake_clock.h"

#include <QTest>

#include <random>

namespace {

using namespace std::chrono_literals;

constexpr ByteDirection R = ByteDirection::Received;
constexpr ByteDirection S = ByteDirection::Sent;

// A log on a clock that moves only when a test says so; its time of day is
// 12:00 at the start and follows the clock.
struct LogOnAFakeClock {
    // The clock is declared before the log because members are constructed in this order and the
    // log's constructor is given the clock.
    FakeClock clock;
    ByteLog log;

    explicit LogOnAFakeClock(qint64 bound = ByteLog::kDefaultBound)
        : log(
              clock, [this] { return wallTime(); }, bound)
    {
        clock.tick = {};
    }
    // The time of day is derived from the fake clock, so a step at 301 ms is expected to read
    // 12:00:00.301.
    QTime wallTime()
    {
        return QTime(12, 0).addMSecs(
            int(std::chrono::duration_cast<std::chrono::milliseconds>(clock.now()).count()));
    }
    // Takes a time since the start, not a pause, and moves the clock by the difference. Steps must
    // therefore be given in order of time.
    void at(std::chrono::milliseconds ms, ByteDirection d, const QByteArray &bytes)
    {
        clock.sleepFor(ms - clock.now());
        log.append(d, bytes);
    }
    // Row numbers run from firstRow() up to, but not including, endRow(). They do not restart at 0
    // once old rows are dropped, so a loop from 0 would ask for rows already gone.
    QStringList lines() const
    {
        QStringList out;
        for (qint64 n = log.firstRow(); n < log.endRow(); ++n)
            out << byteRowLine(log.row(n));
        return out;
    }
    QByteArray heldBytes() const
    {
        QByteArray out;
        for (qint64 n = log.firstRow(); n < log.endRow(); ++n)
            out += log.row(n).bytes;
        return out;
    }
};

struct Step {
    int ms;
    ByteDirection direction;
    QByteArray bytes;
};

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

// The rows a known exchange makes: when rows start, their times, offsets per
// direction, hexadecimal and text.
class TestByteLog : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void keepsTheLastBytesWithinTheBound();
    void forgetsAcrossBlocks();
    void clearForgetsWhatItHeldAndOffsetsGoOn();
};

void TestByteLog::rows_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("a change of direction starts a row; offsets count per direction")
        << QList<Step>{{0, R, "AB"}, {10, S, "x"}, {20, R, "C"}, {30, S, "yz"}}
        << QStringList{"12:00:00.000\t受\t0\t41 42\tAB", "12:00:00.010\t送\t0\t78\tx",
                       "12:00:00.020\t受\t2\t43\tC", "12:00:00.030\t送\t1\t79 7A\tyz"};
    // The quiet is measured from the latest byte, not from the row's start: C comes 200 ms after A
    // but only 100 ms after B and stays. D comes 101 ms after C and starts a row.
    QTest::newRow("100 ms of quiet keeps the row, more starts one; the row keeps its first byte's time")
        << QList<Step>{{0, R, "A"}, {100, R, "B"}, {200, R, "C"}, {301, R, "D"}}
        << QStringList{"12:00:00.000\t受\t0\t41 42 43\tABC", "12:00:00.301\t受\t3\t44\tD"};
    // The first read fills one row and puts four bytes in the next. The second read adds twelve
    // there, which keeps that row's time of 0 ms, and its last four bytes start a row at 5 ms.
    QTest::newRow("sixteen bytes to a row, in one read or several")
        << QList<Step>{{0, R, "0123456789abcdefghij"}, {5, R, "klmnopqrstuvwxyz"}}
        << QStringList{
               "12:00:00.000\t受\t0\t30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66\t0123456789abcdef",
               "12:00:00.000\t受\t16\t67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76\tghijklmnopqrstuv",
               "12:00:00.005\t受\t32\t77 78 79 7A\twxyz"};
    QTest::newRow("a code page 932 pair and bytes that are no text")
        << QList<Step>{{0, R, hex("82a0007f410d0aff20a1")}}
        << QStringList{"12:00:00.000\t受\t0\t82 A0 00 7F 41 0D 0A FF 20 A1\tあ..A... ."};
    // 20 cannot be a second byte, so 81 becomes a dot and the space stays a space. 85 40 has the
    // form of a pair but no character, so both bytes become dots, although 40 alone would be @.
    QTest::newRow("a lead byte without its second, a pair code page 932 lacks")
        << QList<Step>{{0, R, hex("8120854041")}}
        << QStringList{"12:00:00.000\t受\t0\t81 20 85 40 41\t. ..A"};
    QTest::newRow("a pair split by the sixteenth byte shows in the row of its first")
        << QList<Step>{{0, R, QByteArray(15, 'A') + hex("8341") + "B"}}
        << QStringList{
               "12:00:00.000\t受\t0\t41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 83\tAAAAAAAAAAAAAAAア",
               "12:00:00.000\t受\t16\t41 42\t.B"};
    // Here the first row's text depends on a byte that comes 500 ms later in another row. The
    // second byte, 41, then shows as a dot instead of A, since its character already stands above.
    QTest::newRow("a pair split by quiet")
        << QList<Step>{{0, S, hex("83")}, {500, S, hex("4143")}}
        << QStringList{"12:00:00.000\t送\t0\t83\tア", "12:00:00.500\t送\t1\t41 43\t.C"};
    QTest::newRow("a pair split by bytes the other way is two dots")
        << QList<Step>{{0, R, hex("83")}, {1, S, "x"}, {2, R, hex("4143")}}
        << QStringList{"12:00:00.000\t受\t0\t83\t.", "12:00:00.001\t送\t0\t78\tx",
                       "12:00:00.002\t受\t1\t41 43\t.C"};
    QTest::newRow("a trail-range byte after a finished pair is a byte of its own")
        << QList<Step>{{0, R, hex("8341")}, {200, R, hex("41")}}
        << QStringList{"12:00:00.000\t受\t0\t83 41\tア", "12:00:00.200\t受\t2\t41\tA"};
}

void TestByteLog::rows()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, lines);
    LogOnAFakeClock fixture;
    for (const Step &step : steps)
        fixture.at(std::chrono::milliseconds(step.ms), step.direction, step.bytes);
    QCOMPARE(fixture.lines(), lines);
}

void TestByteLog::keepsTheLastBytesWithinTheBound()
{
    // Three rows of 16 bytes make 48, past the bound of 40. Dropping the oldest leaves 32, since a
    // row is never cut to use up the remaining 8.
    LogOnAFakeClock fixture(40);
    fixture.at(0ms, R, QByteArray(16, 'a'));
    fixture.at(1ms, S, QByteArray(16, 'b'));
    QCOMPARE(fixture.log.forgottenBytes(), 0);
    fixture.at(2ms, R, QByteArray(16, 'c'));
    // Whole rows go, the oldest first.
    QCOMPARE(fixture.log.heldBytes(), 32);
    QCOMPARE(fixture.log.forgottenBytes(), 16);
    QCOMPARE(fixture.log.firstRow(), 1);
    QCOMPARE(
        fixture.lines(),
        (QStringList{"12:00:00.001\t送\t0\t" + QString("62 ").repeated(15) + "62\t" + QString(16, u'b'),
                     "12:00:00.002\t受\t16\t" + QString("63 ").repeated(15) + "63\t" + QString(16, u'c')}));
}

void TestByteLog::forgetsAcrossBlocks()
{
    // Bytes in reads of every length, both ways, past a bound larger than a
    // block: what is held is always the newest rows whole, and every byte
    // is held or counted as forgotten.
    constexpr qint64 kBound = 200000;
    LogOnAFakeClock fixture(kBound);
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray all;
    QByteArray direction[2];
    int ms = 0;
    while (all.size() < 3 * kBound) {
        QByteArray bytes(int(random() % 5000) + 1, '\0');
        for (char &b : bytes)
            b = char(random());
        const ByteDirection d = random() % 4 == 0 ? S : R;
        // Pauses of 0 to 149 ms fall on both sides of the 100 ms limit, so some rows end by quiet
        // and others by length or direction.
        ms += int(random() % 150);
        fixture.at(std::chrono::milliseconds(ms), d, bytes);
        all += bytes;
        direction[d == S] += bytes;
        QVERIFY(fixture.log.heldBytes() <= kBound);
        // No more rows may go than the bound requires. As a row has at most kRowBytes bytes, less
        // than one row's worth of room can be left over.
        if (all.size() > kBound)
            QVERIFY(fixture.log.heldBytes() > kBound - ByteLog::kRowBytes);
    }
    QCOMPARE(fixture.log.heldBytes() + fixture.log.forgottenBytes(), all.size());
    QVERIFY(fixture.heldBytes() == all.right(fixture.log.heldBytes()));
    for (qint64 n = fixture.log.firstRow(); n < fixture.log.endRow(); ++n) {
        const ByteRow row = fixture.log.row(n);
        // Offsets count per direction, so each row is looked up in the stream of its own
        // direction: index 0 holds received bytes and 1 holds sent ones.
        const QByteArray &stream = direction[row.direction == S];
        QVERIFY(row.bytes == stream.mid(row.offset, row.bytes.size()));
    }
}

void TestByteLog::clearForgetsWhatItHeldAndOffsetsGoOn()
{
    // 10 + 12 bytes exceed the bound of 20, so the first row is already forgotten before clear().
    // This lets the test see the forgotten count return to 0 as well.
    LogOnAFakeClock fixture(20);
    fixture.at(0ms, R, "0123456789");
    fixture.at(1ms, S, "0123456789AB");
    QCOMPARE(fixture.log.forgottenBytes(), 10);
    fixture.log.clear();
    QCOMPARE(fixture.log.rowCount(), 0);
    QCOMPARE(fixture.log.heldBytes(), 0);
    QCOMPARE(fixture.log.forgottenBytes(), 0);
    // No quiet and the same direction, yet a row of its own.
    fixture.at(2ms, S, "xy");
    fixture.at(3ms, R, "z");
    QCOMPARE(fixture.lines(),
             (QStringList{"12:00:00.002\t送\t12\t78 79\txy", "12:00:00.003\t受\t10\t7A\tz"}));
    // Totals include bytes that were forgotten or cleared: 10 + 1 received, 12 + 2 sent.
    QCOMPARE(fixture.log.totalBytes(R), 11);
    QCOMPARE(fixture.log.totalBytes(S), 14);
}

QTEST_GUILESS_MAIN(TestByteLog)
#include "tst_byte_log.moc"
