#pragma once

#include "platform/clock.h"
#include "platform/event_pump.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FileReader;
class SerialPort;

// The three uploads of the file dialog, without any window: they take the
// port, the clock and the event pump they run on, and read the file as they
// send it.

struct UploadContext {
    SerialPort &port;
    Clock &clock;
    EventPump pump;
    // Asked after the pump has run: true once the operator asked the upload
    // to stop. None: the upload runs to its end.
    std::function<bool()> stopRequested = {};
};

struct UploadOutcome {
    qint64 sent = 0;                // units (paced) or bytes (block) handed to the port
    std::optional<Failure> failure; // why the upload could not go on
    bool stopped = false;           // the operator stopped it before its end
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

// Sends unit after unit with `delay` after each, measured from the moment the
// unit was handed to the operating system and never shorter; shows the count
// before each unit and at the end. The event pump runs every few
// milliseconds throughout, in the pauses too, and an upload asked to stop
// stops there, after the unit in flight; a unit the line holds back (XOFF
// without XON) stops in flight and is not counted.
UploadOutcome pacedSend(const UnitSource &next, Clock::Duration delay, UploadContext &context,
                        const std::function<void(qint64 count)> &showCount);

// Sends the bytes in blocks of 512, the event pump after every block that
// has another after it; an upload asked to stop stops there, or within the
// block the line holds back, counting the bytes it took. Nothing at all
// sends nothing.
UploadOutcome blockUpload(const ByteSource &bytes, UploadContext &context);
