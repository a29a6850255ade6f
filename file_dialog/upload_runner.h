#pragma once

#include "platform/event_pump.h"
#include "platform/result.h"

#include <QString>

#include <functional>
#include <optional>

class Clock;
class Notifier;
class SerialPort;
struct UploadOutcome;

// Runs one of the dialog's three uploads to its end and tells the operator
// how it went: refuses a closed port, a delay it cannot take and a file it
// cannot open; holds the port's loss message so that a lost line and what was
// sent come in one message; and stops after the unit in flight when asked, or
// at once when the line holds that unit back (XOFF without XON).
class UploadRunner
{
public:
    enum class Kind { Bytes, Items, Blocks };
    // What to do with the dialog afterwards.
    enum class After { Stay, Close };

    // What the runner needs of the dialog while the upload runs.
    struct Hooks {
        // Every file command off (false) while the upload runs, on again after.
        std::function<void(bool enabled)> setCommandsEnabled;
        // The count of units sent so far.
        std::function<void(qint64 count)> showCount;
        // True once the program is ending: the upload then ends without a word.
        std::function<bool()> ending;
    };

    UploadRunner(SerialPort &port, Notifier &notifier, Clock &clock, EventPump pump, Hooks hooks);

    // Uploads the file at `path`; `delayField` is the delay box's text (not
    // read for blocks).
    After run(Kind kind, const QString &path, const QString &delayField);

    bool isRunning() const { return m_running; }
    // Asks a running upload to stop after the unit in flight; `close` asks
    // for the dialog to close then as well. A second request may only add
    // the closing.
    void requestStop(bool close);

private:
    enum class Stop { None, Stay, Close };

    void reportFailure(Kind kind, const QString &path, const UploadOutcome &outcome,
                       const std::optional<Failure> &lost);

    SerialPort &m_port;
    Notifier &m_notifier;
    Clock &m_clock;
    EventPump m_pump;
    Hooks m_hooks;
    bool m_running = false;
    Stop m_stop = Stop::None;
};
