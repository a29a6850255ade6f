// The log of the line's bytes against a plain model of its rules: every byte
// once, in order, in its direction; a row starts on a change of direction,
// after more than 100 ms of quiet, after 16 bytes and after a clear; offsets
// count per direction and go on across a clear; the oldest whole rows go
// once more than the bound is held, and are counted as gone; a row continues
// a code page 932 pair when its first byte is the second byte of a pair
// whose first byte came before it in its direction. Some reads are long, as
// a busy line's are, filling whole groups of rows at once.

#include "byte_view/byte_log.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/fake_clock.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>

#include <array>
#include <cstdint>
#include <deque>

namespace {

struct ModelRow {
    int ms = 0;
    ByteDirection direction = ByteDirection::Received;
    qint64 offset = 0;
    QByteArray bytes;
    bool continuesPair = false;
};

bool isLead(uchar b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool isTrail(uchar b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

struct Model {
    std::deque<ModelRow> rows;
    std::array<qint64, 2> totals{};
    qint64 held = 0;
    qint64 forgotten = 0;
    bool rowOpen = false;
    int lastMs = -1000;
    // Whether the last byte of each direction began a pair; a clear keeps it.
    std::array<bool, 2> pendingLead{};
};

QString hexOf(const QByteArray &bytes)
{
    QString out;
    for (const char c : bytes) {
        if (!out.isEmpty())
            out += u' ';
        out += QString::asprintf("%02X", uchar(c));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const qint64 bound = input.ConsumeIntegralInRange<qint64>(16, 5000);
    FakeClock clock;
    clock.tick = {};
    int nowMs = 0;
    ByteLog log(
        clock, [&nowMs] { return QTime(0, 0).addMSecs(nowMs); }, bound);
    Model model;

    while (input.remaining_bytes() > 0) {
        const int kind = input.ConsumeIntegralInRange(0, 31);
        if (kind == 0) {
            log.clear();
            model.rows.clear();
            model.held = 0;
            model.forgotten = 0;
            model.rowOpen = false;
            continue;
        }
        const ByteDirection direction = kind & 1 ? ByteDirection::Sent : ByteDirection::Received;
        // Gaps around the quiet of 100 ms, exactly it included.
        const int gap = input.ConsumeIntegralInRange(0, 3) == 0 ? input.ConsumeIntegralInRange(95, 105)
                                                                : input.ConsumeIntegralInRange(0, 300);
        QByteArray bytes =
            QByteArray::fromStdString(input.ConsumeBytesAsString(input.ConsumeIntegralInRange(0, 40)));
        // A long read: the bytes over and over.
        if (input.ConsumeIntegralInRange(0, 7) == 0 && !bytes.isEmpty())
            bytes = bytes.repeated(input.ConsumeIntegralInRange(1, 3000) / bytes.size() + 1);
        nowMs += gap;
        clock.sleepFor(std::chrono::milliseconds(gap));
        log.append(direction, bytes);
        if (bytes.isEmpty())
            continue;

        const int d = direction == ByteDirection::Sent;
        bool fresh = !model.rowOpen || model.rows.empty() || model.rows.back().direction != direction ||
            nowMs - model.lastMs > 100;
        model.lastMs = nowMs;
        for (const char b : bytes) {
            const uchar u = uchar(b);
            if (fresh || model.rows.back().bytes.size() == ByteLog::kRowBytes)
                model.rows.push_back(
                    {nowMs, direction, model.totals[d], {}, model.pendingLead[d] && isTrail(u)});
            fresh = false;
            const bool secondOfPair = model.pendingLead[d] && isTrail(u);
            model.pendingLead[d] = !secondOfPair && isLead(u);
            model.rows.back().bytes += b;
            ++model.totals[d];
            ++model.held;
        }
        model.rowOpen = true;
        while (model.held > bound) {
            model.held -= model.rows.front().bytes.size();
            model.forgotten += model.rows.front().bytes.size();
            model.rows.pop_front();
        }
    }

    FUZZ_CHECK(log.heldBytes() == model.held, "held %lld, model %lld", log.heldBytes(), model.held);
    FUZZ_CHECK(log.forgottenBytes() == model.forgotten, "forgotten %lld, model %lld", log.forgottenBytes(),
               model.forgotten);
    FUZZ_CHECK(log.totalBytes(ByteDirection::Received) == model.totals[0] &&
                   log.totalBytes(ByteDirection::Sent) == model.totals[1],
               "totals %lld %lld, model %lld %lld", log.totalBytes(ByteDirection::Received),
               log.totalBytes(ByteDirection::Sent), model.totals[0], model.totals[1]);
    FUZZ_CHECK(log.rowCount() == qint64(model.rows.size()), "rows %lld, model %zu", log.rowCount(),
               model.rows.size());
    for (qint64 i = 0; i < log.rowCount(); ++i) {
        const ByteRow row = log.row(log.firstRow() + i);
        const ModelRow &expected = model.rows[size_t(i)];
        FUZZ_CHECK(row.bytes == expected.bytes, "row %lld bytes %s, model %s", i,
                   row.bytes.toHex(' ').constData(), expected.bytes.toHex(' ').constData());
        FUZZ_CHECK(row.direction == expected.direction && row.offset == expected.offset &&
                       row.time.msecsSinceStartOfDay() == expected.ms,
                   "row %lld: direction %d offset %lld at %d ms, model %d %lld %d ms", i, int(row.direction),
                   row.offset, row.time.msecsSinceStartOfDay(), int(expected.direction), expected.offset,
                   expected.ms);
        FUZZ_CHECK(row.continuesPair == expected.continuesPair, "row %lld continues a pair: %d, model %d", i,
                   int(row.continuesPair), int(expected.continuesPair));
        FUZZ_CHECK(byteRowHexText(row) == hexOf(expected.bytes), "row %lld hex %s", i,
                   qPrintable(byteRowHexText(row)));
        // Every byte has a place in the text: one character, or a pair's
        // two bytes one character or "..", or a pair's first byte ending the
        // row one character.
        const QString text = byteRowPlainText(row);
        FUZZ_CHECK(!text.isEmpty() && text.size() <= row.bytes.size(), "row %lld text %s for %lld bytes", i,
                   unitsOf(text).constData(), qint64(row.bytes.size()));
    }
    return 0;
}
