#pragma once

#include "platform/event_pump.h"
#include "platform/result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class Notifier;
class SerialPort;
struct UploadOutcome;

// The dialog's upload, the one place that knows whether one runs and the one
// that stops it. run() sends one of the three uploads to its end and tells the
// operator how it went: it refuses a closed port, a delay it cannot take and a
// file it cannot open; it hears a loss of the line itself, so that the loss
// and what was sent come in one message; and it stops after the unit in
// flight when asked, or at once when the line holds that unit back (XOFF
// without XON). The event pump runs throughout, so whoever must stay still
// while an upload runs follows started() and finished(), or asks isRunning().
class UploadRunner final : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Bytes, Items, Blocks };
    // What to do with the dialog afterwards.
    enum class After { Stay, Close };

    // `ending` is true once the program is ending: the upload then ends
    // without a word.
    UploadRunner(SerialPort &port, Notifier &notifier, Clock &clock, EventPump pump,
                 std::function<bool()> ending, QObject *parent = nullptr);

    // Uploads the file at `path`; `delayField` is the delay box's text (not
    // read for blocks). A refused upload does not start: no signal then.
    After run(Kind kind, const QString &path, const QString &delayField);

    bool isRunning() const { return m_running; }
    // Asks a running upload to stop after the unit in flight; `close` asks
    // for the dialog to close then as well. A second request may only add
    // the closing.
    void requestStop(bool close);

signals:
    // The first unit is about to go out.
    void started();
    // The count of units sent so far (bytes for the block upload).
    void progress(qint64 count);
    // The upload is over, isRunning() false by then, before the operator is
    // told how it went: `count` units sent, `stopped` when the operator
    // stopped it, `lost` the loss of the line that came while it ran.
    void finished(qint64 count, bool stopped, const std::optional<Failure> &lost);

private:
    enum class Stop { None, Stay, Close };

    void reportFailure(Kind kind, const QString &path, const UploadOutcome &outcome,
                       const std::optional<Failure> &lost);

    SerialPort &m_port;
    Notifier &m_notifier;
    Clock &m_clock;
    EventPump m_pump;
    std::function<bool()> m_ending;
    bool m_running = false;
    Stop m_stop = Stop::None;
    // The first loss of the line while the upload runs.
    std::optional<Failure> m_lost;
};
