#pragma once

#include "platform/clock.h"
#include "platform/result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FileReader;
class SerialPort;

// The three uploads of the file dialog, without any window: each runs as
// steps of the event loop on the port, the clock and the timer it is given,
// and reads the file as it sends it.

struct UploadContext {
    SerialPort &port;
    Clock &clock;
    Timer &timer;
};

struct UploadOutcome {
    qint64 sent = 0;                // units (paced) or bytes (block) the line took
    std::optional<Failure> failure; // why the upload could not go on; Lost when the line went
    bool stopped = false;           // the operator stopped it before its end
    // The line went in the pause after the last unit, every unit sent.
    std::optional<Failure> lostAfter;
    bool ok() const { return !failure && !stopped; }
};

// The bytes to upload: the next `max` of them, fewer only at their end. Empty
// at the end, and when reading failed, with `failure` set then.
using ByteSource = std::function<QByteArray(qsizetype max, std::optional<Failure> *failure)>;

// Bytes already in memory.
ByteSource bytesOf(QByteArray bytes);
// A file, read piece by piece as the upload asks for it.
ByteSource fileBytes(std::shared_ptr<FileReader> file);

// The next unit to send, as the bytes that go on the line. nullopt at the
// end, and when the units cannot go on, with `failure` set then.
using UnitSource = std::function<std::optional<QByteArray>(std::optional<Failure> *failure)>;

// Every byte, one at a time, unchanged.
UnitSource byteUnits(ByteSource bytes);
// Every item (ByteItemReader's rules), its bytes as they stand, followed by
// CR. An item longer than kLongestItem stops the upload before it
// (ItemTooLong).
UnitSource itemUnits(ByteSource bytes);
inline constexpr qsizetype kLongestItem = 1 << 20;

// The longest pause after a unit the delay field may ask for (6000).
inline constexpr Clock::Duration kLongestDelay = std::chrono::minutes(1);
// The pause after each unit for a delay in hundredths of a second; nullopt
// when it is negative, not a number or longer than kLongestDelay.
std::optional<Clock::Duration> delayFromHundredths(double hundredths);
// The same for the delay field: the number at the start of its text, as
// leadingNumber reads it; nullopt too when the text holds no number ("",
// "abc"). An explicit 0 is no pause.
std::optional<Clock::Duration> delayFromField(QStringView text);

// The event loop has its turn at least this often during a paced upload,
// also between units of pauses shorter than this. A pause's timer is aimed
// kTimerLead before its end, and the rest is slept and then spun on the
// clock without a turn, so that an event handler that takes long cannot make
// the pause longer than asked.
inline constexpr Clock::Duration kTurnInterval = std::chrono::milliseconds(9);
inline constexpr Clock::Duration kTimerLead = std::chrono::milliseconds(3);

// One upload on the port, run as steps of the event loop: a step hands the
// line a unit (or blocks) and returns, and the next comes when the line has
// taken what waited (outputTaken) or the timer at the end of a pause fires.
// A loss of the line ends it. Nothing in it runs the event loop; the one wait
// inside a step is the last part of a pause, at most kTimerLead.
class Upload : public QObject
{
    Q_OBJECT

public:
    ~Upload() override;

    // Hands over the first unit. Once it ends, finished() says how.
    void start();
    // Ends a running upload at once: what of it waits for the line is
    // dropped and not counted (a unit only part of which went, the part of
    // a block the line has not taken). finished() follows, stopped unless
    // only the pause after the last unit was left.
    void stop();
    bool isRunning() const { return m_running; }

signals:
    // The count of units sent, at the start and after each unit (paced
    // uploads only).
    void progress(qint64 count);
    void finished(const UploadOutcome &outcome);

protected:
    explicit Upload(UploadContext context);

    // The first step, and each step after the event loop's turn.
    virtual void resume() = 0;
    // The output waited for went to the line.
    virtual void lineTook() = 0;
    // What went, once `dropped` bytes of what waited did not.
    virtual qint64 sentWithout(qint64 dropped) const = 0;
    // Every unit went and only the pause after the last is left: a stop or
    // a loss then leaves the upload ended well.
    virtual bool complete() const { return false; }

    // Waits for the line: the upload goes on at lineTook().
    void awaitLine() { m_awaitingLine = true; }
    bool awaitingLine() const { return m_awaitingLine; }
    // The next step after `after` (0: after the event loop's turn).
    void resumeAfter(Clock::Duration after);
    void finish(UploadOutcome outcome);

    UploadContext m_context;

private:
    bool m_running = false;
    bool m_awaitingLine = false;
};

// Sends unit after unit with `delay` after each, measured from the moment the
// line took the unit and never shorter; shows the count before the first unit
// and after each one. A unit the line holds back (XOFF without XON) is waited
// for, and the pause begins once it went.
std::unique_ptr<Upload> pacedUpload(UnitSource next, Clock::Duration delay, UploadContext context);

// Sends the bytes in blocks of 512, as the line takes them: blocks go on
// while the line takes each at once, the event loop having its turn every 64
// blocks, and a block the line holds back is waited for. The count is in
// bytes, those of a block the line took included. Nothing at all sends
// nothing.
std::unique_ptr<Upload> blockUpload(ByteSource bytes, UploadContext context);
