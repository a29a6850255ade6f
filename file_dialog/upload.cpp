#include "file_dialog/upload.h"

#include "platform/file_access.h"
#include "platform/item_reader.h"
#include "platform/number_text.h"
#include "platform/remembered_settings.h"
#include "platform/serial_port.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype kBlockSize = 512;
// How much of the file the byte and item uploads read at a time.
constexpr qsizetype kPieceSize = 64 * 1024;

// How long before the end of a pause the sleeping stops and the clock is read
// in a loop. A sleep on Linux wakes about 0.1-0.2 ms late on an idle machine,
// so this margin keeps the pause exact while the loop spins for a few percent
// of even the shortest usual delay (10 ms). A sleep that wakes later than the
// margin makes the pause longer by the difference, never shorter.
constexpr Clock::Duration kSpinMargin = 300us;

// The event pump runs at least every 10 ms during an upload, so the window
// answers within a few milliseconds however long the delay. It is aimed a
// millisecond sooner (kLateWake, below), so that a sleep that wakes late
// still makes it.
constexpr Clock::Duration kPumpInterval = 9ms;
// The last part of a pause runs no pump: a pump that takes long (a repaint)
// would make the pause longer than asked. Pauses no longer than this get the
// pump between units instead.
constexpr Clock::Duration kPumpGuard = 2ms;
// How late a sleep may wake on a busy machine before a pump meant to start
// ahead of a pause's last kPumpGuard would fall in it.
constexpr Clock::Duration kLateWake = 1ms;

// Runs the pump on the upload's clock and tells whether a stop was asked.
class Pacer
{
public:
    explicit Pacer(UploadContext &context) : m_context(context), m_lastPump(context.clock.now()) { }

    bool stopRequested() const { return m_context.stopRequested && m_context.stopRequested(); }

    // Returns once more than `delay` has passed since t0, never sooner (a
    // delay of 0 still lasts until the clock has moved past t0), or as soon
    // as a pump in it brought a stop. Sleeps in slices with the pump between
    // them, then sleeps and spins to the end without one. A pump that would
    // fall due in that last part runs just before it instead, so that the
    // pump keeps its interval. A pause that is in its last kPumpGuard by the
    // time the clock is first read has no room for a pump (a delay a hair
    // over kPumpGuard has none either): it runs the pump at its end when the
    // next such pause would end too late for it.
    void pause(Clock::Duration t0, Clock::Duration delay)
    {
        Clock &clock = m_context.clock;
        Clock::Duration now = clock.now();
        const bool roomForPump = delay - (now - t0) > kPumpGuard;
        for (;; now = clock.now()) {
            const Clock::Duration elapsed = now - t0;
            const Clock::Duration sincePump = now - m_lastPump;
            if (elapsed > delay) {
                if (!roomForPump && sincePump + delay + kSpinMargin >= kPumpInterval)
                    pump(now);
                return;
            }
            const Clock::Duration remaining = delay - elapsed;
            Clock::Duration untilPump = kPumpInterval - sincePump;
            // The last moment of the pause a pump may start, with room for a
            // sleep that wakes late.
            const Clock::Duration untilLast = remaining - kPumpGuard - kLateWake;
            if (untilPump > untilLast && untilPump <= remaining)
                untilPump = untilLast;
            if (remaining > kPumpGuard && untilPump <= Clock::Duration::zero()) {
                pump(now);
                if (stopRequested())
                    return;
                continue;
            }
            Clock::Duration sleep = remaining - kSpinMargin;
            if (untilPump > Clock::Duration::zero() && untilPump < remaining - kPumpGuard)
                sleep = std::min(sleep, untilPump);
            if (sleep > Clock::Duration::zero())
                clock.sleepFor(sleep);
        }
    }

private:
    // The interval runs from the start of one pump to the start of the next.
    void pump(Clock::Duration now)
    {
        m_context.pump();
        m_lastPump = now;
    }

    UploadContext &m_context;
    Clock::Duration m_lastPump;
};

} // namespace

ByteSource bytesOf(QByteArray bytes)
{
    return [bytes = std::move(bytes), pos = qsizetype(0)](qsizetype max, std::optional<Failure> *) mutable {
        const QByteArray piece = bytes.mid(pos, max);
        pos += piece.size();
        return piece;
    };
}

ByteSource fileBytes(std::shared_ptr<FileReader> file)
{
    return [file = std::move(file)](qsizetype max, std::optional<Failure> *failure) {
        QByteArray piece = file->read(max);
        if (piece.isEmpty() && !file->status())
            *failure = file->status().failure();
        return piece;
    };
}

UnitSource byteUnits(ByteSource bytes)
{
    // Each byte goes out as itself. Sending it as a one-character code page
    // 932 text instead would turn a lone lead byte (0x81-0x9F, 0xE0-0xFC) into
    // a replacement character and alter the file on the line.
    return [bytes = std::move(bytes), piece = QByteArray(),
            pos = qsizetype(0)](std::optional<Failure> *failure) mutable -> std::optional<QByteArray> {
        if (pos >= piece.size()) {
            piece = bytes(kPieceSize, failure);
            pos = 0;
            if (piece.isEmpty())
                return std::nullopt;
        }
        return piece.sliced(pos++, 1);
    };
}

UnitSource itemUnits(ByteSource bytes)
{
    // The reader pulls pieces without a way to fail; a read failure is kept
    // here and ends the items.
    auto readError = std::make_shared<std::optional<Failure>>();
    auto reader = std::make_shared<ByteItemReader>(
        [bytes = std::move(bytes), readError] { return bytes(kPieceSize, readError.get()); }, kLongestItem);
    return [reader, readError](std::optional<Failure> *failure) -> std::optional<QByteArray> {
        if (reader->atEnd()) {
            *failure = *readError;
            return std::nullopt;
        }
        std::optional<QByteArray> unit = reader->next();
        // An item cut short by a failed read is not sent.
        if (*readError) {
            *failure = *readError;
            return std::nullopt;
        }
        if (!unit) {
            Failure tooLong{Cause::ItemTooLong};
            tooLong.limit = kLongestItem;
            *failure = tooLong;
            return std::nullopt;
        }
        unit->append('\r');
        return unit;
    };
}

// A delay field the program remembers is one that an upload takes.
static_assert(kLongestDelay == std::chrono::milliseconds(10 * kLongestRememberedDelay));

std::optional<Clock::Duration> delayFromHundredths(double hundredths)
{
    // Hundredths of a second are 10^7 ns each. Multiplying the number
    // directly keeps whole hundredths exact; dividing by 100 first would turn
    // "201" into 2.01 s less a nanosecond, a pause shorter than asked. The
    // comparison is false for NaN.
    const double nanoseconds = std::round(hundredths * 1e7);
    if (!(nanoseconds >= 0 && nanoseconds <= double(kLongestDelay.count())))
        return std::nullopt;
    return Clock::Duration(static_cast<Clock::Duration::rep>(nanoseconds));
}

std::optional<Clock::Duration> delayFromField(QStringView text)
{
    // A field without a number is refused rather than read as 0: an
    // upload without pauses loses bytes on a device that needs them.
    const std::optional<double> hundredths = leadingNumberIfAny(text);
    return hundredths ? delayFromHundredths(*hundredths) : std::nullopt;
}

UploadOutcome pacedSend(const UnitSource &next, Clock::Duration delay, UploadContext &context,
                        const std::function<void(qint64 count)> &showCount)
{
    UploadOutcome outcome;
    Pacer pacer(context);
    for (;;) {
        showCount(outcome.sent);
        std::optional<Failure> problem;
        const std::optional<QByteArray> unit = next(&problem);
        if (!unit) {
            outcome.failure = problem;
            break;
        }
        if (pacer.stopRequested()) {
            outcome.stopped = true;
            break;
        }
        // A line held back stops taking bytes; the stop then ends the wait,
        // and a unit not handed over whole is not counted.
        if (const Result sent = context.port.output(*unit, context.stopRequested); !sent) {
            if (sent.cause() == Cause::Stopped)
                outcome.stopped = true;
            else
                outcome.failure = sent.failure();
            break;
        }
        ++outcome.sent;
        pacer.pause(context.clock.now(), delay);
    }
    return outcome;
}

UploadOutcome blockUpload(const ByteSource &bytes, UploadContext &context)
{
    UploadOutcome outcome;
    Pacer pacer(context);
    std::optional<Failure> problem;
    QByteArray block = bytes(kBlockSize, &problem);
    // A block is sent once the one after it has been read: the last block
    // goes without a pump after it, also when it is a full one.
    while (!block.isEmpty()) {
        const QByteArray following = block.size() == kBlockSize ? bytes(kBlockSize, &problem) : QByteArray();
        // The count is in bytes: those of a block that the line took before
        // a failure or a stop went out.
        qsizetype handedOver = 0;
        const Result sent = context.port.output(block, context.stopRequested, &handedOver);
        outcome.sent += handedOver;
        if (!sent) {
            if (sent.cause() == Cause::Stopped)
                outcome.stopped = true;
            else
                outcome.failure = sent.failure();
            return outcome;
        }
        if (following.isEmpty())
            break;
        context.pump();
        if (pacer.stopRequested()) {
            outcome.stopped = true;
            return outcome;
        }
        block = following;
    }
    outcome.failure = problem;
    return outcome;
}
