#include "file_dialog/upload.h"

#include "platform/codepage932.h"
#include "platform/item_reader.h"
#include "platform/number_text.h"
#include "platform/serial_port.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr qsizetype kBlockSize = 512;
constexpr qint64 kUnitsPerPump = 20;

// How long before the end of a pause the sleeping stops and the clock is read
// in a loop. A sleep on Linux wakes about 0.1-0.2 ms late on an idle machine,
// so this margin keeps the pause exact while the loop spins for a few percent
// of even the shortest usual delay (10 ms). A sleep that wakes later than the
// margin makes the pause longer by the difference, never shorter.
constexpr Clock::Duration kSpinMargin = std::chrono::microseconds(300);

// Returns once more than `delay` has passed since t0, never sooner: a delay
// of 0 still lasts until the clock has moved past t0.
void waitPast(Clock &clock, Clock::Duration t0, Clock::Duration delay)
{
    for (;;) {
        const Clock::Duration elapsed = clock.now() - t0;
        if (elapsed > delay)
            return;
        const Clock::Duration remaining = delay - elapsed;
        if (remaining > kSpinMargin)
            clock.sleepFor(remaining - kSpinMargin);
    }
}

} // namespace

UnitSource ByteUnits(QByteArray file)
{
    // Each byte goes out as itself. Sending it as a one-character code page
    // 932 text instead would turn a lone lead byte (0x81-0x9F, 0xE0-0xFC) into
    // a replacement character and alter the file on the line.
    return [file = std::move(file), pos = qsizetype(0)]() mutable -> std::optional<QByteArray> {
        if (pos >= file.size())
            return std::nullopt;
        return file.sliced(pos++, 1);
    };
}

UnitSource ItemUnits(const QByteArray &file)
{
    auto reader = std::make_shared<ItemReader>(DecodeCp932(file));
    return [reader]() -> std::optional<QByteArray> {
        if (reader->atEnd())
            return std::nullopt;
        QByteArray unit = EncodeCp932(reader->next()).bytes;
        unit.append('\r');
        return unit;
    };
}

Clock::Duration DelayFromField(QStringView text)
{
    // Hundredths of a second are 10^7 ns each. Multiplying the field's number
    // directly keeps whole hundredths exact; dividing by 100 first would turn
    // "201" into 2.01 s less a nanosecond, a pause shorter than asked.
    const double nanoseconds = std::round(LeadingNumber(text) * 1e7);
    // A field of many digits must not overflow the conversion.
    if (!(nanoseconds < double(std::numeric_limits<Clock::Duration::rep>::max())))
        return Clock::Duration::max();
    return Clock::Duration(static_cast<Clock::Duration::rep>(nanoseconds));
}

UploadOutcome PacedSend(const UnitSource &next, Clock::Duration delay, UploadContext &context,
                        const std::function<void(qint64 count)> &showCount)
{
    UploadOutcome outcome;
    for (;;) {
        showCount(outcome.sent);
        const std::optional<QByteArray> unit = next();
        if (!unit)
            break;
        if (!context.port.output(*unit)) {
            outcome.error = context.port.errorString();
            break;
        }
        waitPast(context.clock, context.clock.now(), delay);
        ++outcome.sent;
        if (outcome.sent % kUnitsPerPump == 0)
            context.pump();
    }
    return outcome;
}

UploadOutcome BlockUpload(const QByteArray &file, UploadContext &context)
{
    UploadOutcome outcome;
    const QByteArrayView bytes(file);
    qsizetype remaining = bytes.size();
    if (remaining == 0)
        return outcome;

    // Strictly greater: a file whose length is a multiple of the block size
    // ends with a full block sent after the loop, without a pump after it.
    while (remaining > kBlockSize) {
        if (!context.port.output(bytes.sliced(outcome.sent, kBlockSize))) {
            outcome.error = context.port.errorString();
            return outcome;
        }
        outcome.sent += kBlockSize;
        remaining -= kBlockSize;
        context.pump();
    }
    if (!context.port.output(bytes.sliced(outcome.sent, remaining))) {
        outcome.error = context.port.errorString();
        return outcome;
    }
    outcome.sent += remaining;
    return outcome;
}
