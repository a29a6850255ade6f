#pragma once

#include "platform/clock.h"
#include "platform/event_pump.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

class SerialPort;

// The three uploads of the file dialog, without any window: they take the
// port, the clock and the event pump they run on.

struct UploadContext {
    SerialPort &port;
    Clock &clock;
    EventPump pump;
};

struct UploadOutcome {
    qint64 sent = 0;   // units (paced) or bytes (block) handed to the port
    QString error;     // empty when the upload went to its end
    bool ok() const { return error.isEmpty(); }
};

// The next unit to send, as the bytes that go on the line; nullopt at the end.
using UnitSource = std::function<std::optional<QByteArray>()>;

// Every byte of the file, one at a time, unchanged.
UnitSource ByteUnits(QByteArray file);
// Every item of a code page 932 text, encoded back to code page 932 and
// followed by CR.
UnitSource ItemUnits(const QByteArray &file);

// The pause after each unit: LeadingNumber of the delay field / 100 seconds.
Clock::Duration DelayFromField(QStringView text);

// Sends unit after unit with `delay` after each, measured from the moment the
// unit was handed to the operating system and never shorter; shows the count
// before each unit and at the end; runs the event pump every twentieth unit.
UploadOutcome PacedSend(const UnitSource &next, Clock::Duration delay, UploadContext &context,
                        const std::function<void(qint64 count)> &showCount);

// Sends the file in blocks of 512 bytes, the event pump after every block
// while more than 512 bytes remain, then the remaining bytes. An empty file
// sends nothing.
UploadOutcome BlockUpload(const QByteArray &file, UploadContext &context);
