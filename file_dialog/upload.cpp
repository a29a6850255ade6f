#include "file_dialog/upload.h"

#include "platform/file_access.h"
#include "platform/item_reader.h"
#include "platform/number_text.h"
#include "platform/remembered_settings.h"
#include "platform/serial_port.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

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

// The blocks a block upload hands over in one step while the line takes
// each at once.
constexpr int kBlocksPerTurn = 64;

// Unit after unit, each followed by its pause. The unit after the one in
// hand is read as the pause begins, so that the pause after the last unit
// knows it is the last.
class PacedUpload final : public Upload
{
public:
    PacedUpload(UnitSource next, Clock::Duration delay, UploadContext context)
        : Upload(context), m_next(std::move(next)), m_delay(delay)
    { }

protected:
    void resume() override
    {
        m_lastTurn = m_context.clock.now();
        if (!m_started) {
            m_started = true;
            emit progress(0);
            if (!readUnit())
                return;
            if (!sendUnit())
                return;
        }
        for (;;) {
            if (!pauseOver())
                return;
            if (!m_unit) {
                finish({m_sent, m_problem, false, std::nullopt});
                return;
            }
            if (!sendUnit())
                return;
        }
    }

    void lineTook() override
    {
        unitTaken();
        resume();
    }

    // A unit only part of which went is not counted.
    qint64 sentWithout(qint64) const override { return m_sent; }

    // In the pause after the last unit every unit went.
    bool complete() const override { return m_pausing && !m_unit && !m_problem; }

private:
    // Reads the next unit; false, the upload finished, when there is none.
    bool readUnit()
    {
        m_unit = m_next(&m_problem);
        if (m_unit)
            return true;
        finish({m_sent, m_problem, false, std::nullopt});
        return false;
    }

    // Hands the line the unit in hand: true once it took the unit whole and
    // its pause began, false when the upload waits for the line or ended.
    bool sendUnit()
    {
        if (const Result sent = m_context.port.output(*m_unit); !sent) {
            finish({m_sent, sent.failure(), false, std::nullopt});
            return false;
        }
        if (m_context.port.outputWaiting() > 0) {
            awaitLine();
            return false;
        }
        unitTaken();
        return true;
    }

    void unitTaken()
    {
        m_t0 = m_context.clock.now();
        m_pausing = true;
        ++m_sent;
        emit progress(m_sent);
        // A file that fails now ends the upload at once; the end of the
        // units ends it after this pause.
        m_unit = m_next(&m_problem);
        if (!m_unit && m_problem) {
            m_pausing = false;
            finish({m_sent, m_problem, false, std::nullopt});
        }
    }

    // True once more than the delay has passed since the unit was taken
    // (a delay of 0 lasts until the clock has moved past that moment). A
    // pause that has further to go than kTimerLead, or whose last part would
    // keep the event loop waiting longer than kTurnInterval, arms the timer
    // for the rest and gives false; the last part is slept, then spun.
    bool pauseOver()
    {
        if (!m_pausing)
            return isRunning();
        Clock &clock = m_context.clock;
        for (;;) {
            const Clock::Duration now = clock.now();
            const Clock::Duration elapsed = now - m_t0;
            const Clock::Duration sinceTurn = now - m_lastTurn;
            if (elapsed > m_delay) {
                // Short pauses run on without a turn for a few units at
                // most: the next unit waits for the turn first.
                if (sinceTurn >= kTurnInterval) {
                    resumeAfter(Clock::Duration::zero());
                    return false;
                }
                m_pausing = false;
                return true;
            }
            const Clock::Duration remaining = m_delay - elapsed;
            if (remaining > kTimerLead) {
                resumeAfter(remaining - kTimerLead);
                return false;
            }
            if (sinceTurn + remaining >= kTurnInterval) {
                resumeAfter(Clock::Duration::zero());
                return false;
            }
            if (remaining > kSpinMargin)
                clock.sleepFor(remaining - kSpinMargin);
        }
    }

    UnitSource m_next;
    Clock::Duration m_delay;
    bool m_started = false;
    // The unit to send after the pause; nullopt at the end of the units.
    std::optional<QByteArray> m_unit;
    std::optional<Failure> m_problem;
    qint64 m_sent = 0;
    bool m_pausing = false;
    Clock::Duration m_t0{};
    Clock::Duration m_lastTurn{};
};

// Blocks of 512 bytes, each handed over once the line took the one before.
class BlockUpload final : public Upload
{
public:
    BlockUpload(ByteSource bytes, UploadContext context) : Upload(context), m_bytes(std::move(bytes)) { }

protected:
    void resume() override
    {
        if (!m_started) {
            m_started = true;
            m_block = m_bytes(kBlockSize, &m_problem);
        }
        for (int i = 0; i < kBlocksPerTurn; ++i) {
            if (m_block.isEmpty()) {
                finish({m_handed, m_problem, false, std::nullopt});
                return;
            }
            if (const Result sent = m_context.port.output(m_block); !sent) {
                finish({m_handed, sent.failure(), false, std::nullopt});
                return;
            }
            m_handed += m_block.size();
            // A short block is the last; the one after a full block is read
            // now, so that a file that fails shows once what it gave went.
            const QByteArray following =
                m_block.size() == kBlockSize ? m_bytes(kBlockSize, &m_problem) : QByteArray();
            if (m_context.port.outputWaiting() > 0) {
                m_outstanding = m_block.size();
                m_block = following;
                awaitLine();
                return;
            }
            m_block = following;
        }
        resumeAfter(Clock::Duration::zero());
    }

    void lineTook() override
    {
        m_outstanding = 0;
        resume();
    }

    // Only the block in hand can wait: every one before it went whole. Bytes
    // that waited before the upload began go first, and are the first
    // dropped.
    qint64 sentWithout(qint64 dropped) const override { return m_handed - std::min(dropped, m_outstanding); }

private:
    ByteSource m_bytes;
    bool m_started = false;
    QByteArray m_block;
    std::optional<Failure> m_problem;
    qint64 m_handed = 0;
    qint64 m_outstanding = 0;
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

Upload::Upload(UploadContext context) : m_context(context)
{
    SerialPort &port = m_context.port;
    connect(&port, &SerialPort::outputTaken, this, [this] {
        if (m_running && std::exchange(m_awaitingLine, false))
            lineTook();
    });
    connect(&port, &SerialPort::portLost, this, [this](const Failure &failure) {
        if (!m_running)
            return;
        // The upload tells what of it went; the port's own count of what
        // waited is not the upload's.
        Failure loss = failure;
        loss.unsent = 0;
        loss.sentBefore = 0;
        if (std::exchange(m_awaitingLine, false))
            finish({sentWithout(failure.unsent), loss, false, std::nullopt});
        else if (complete())
            finish({sentWithout(0), std::nullopt, false, loss});
        else
            finish({sentWithout(0), loss, false, std::nullopt});
    });
    // Closed under the upload (the program ending) while the line held it.
    connect(&port, &SerialPort::outputWaitingChanged, this, [this](qint64 waiting) {
        if (m_running && m_awaitingLine && waiting == 0 && !m_context.port.portOpen()) {
            m_awaitingLine = false;
            finish({sentWithout(0), Failure{Cause::Closed}, false, std::nullopt});
        }
    });
}

Upload::~Upload()
{
    if (m_running)
        m_context.timer.stop();
}

void Upload::start()
{
    if (m_running)
        return;
    m_running = true;
    resume();
}

void Upload::stop()
{
    if (!m_running)
        return;
    qint64 dropped = 0;
    if (std::exchange(m_awaitingLine, false))
        dropped = m_context.port.dropOutput().dropped;
    finish({sentWithout(dropped), std::nullopt, !complete(), std::nullopt});
}

void Upload::resumeAfter(Clock::Duration after)
{
    m_context.timer.start(after, [this] {
        if (m_running)
            resume();
    });
}

void Upload::finish(UploadOutcome outcome)
{
    if (!m_running)
        return;
    m_running = false;
    m_awaitingLine = false;
    m_context.timer.stop();
    emit finished(outcome);
}

std::unique_ptr<Upload> pacedUpload(UnitSource next, Clock::Duration delay, UploadContext context)
{
    return std::make_unique<PacedUpload>(std::move(next), delay, context);
}

std::unique_ptr<Upload> blockUpload(ByteSource bytes, UploadContext context)
{
    return std::make_unique<BlockUpload>(std::move(bytes), context);
}
