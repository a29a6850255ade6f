#pragma once

#include "file_dialog/upload.h"
#include "platform/result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class Notifier;
class SerialPort;
class Timer;

// The dialog's upload, the one place that knows whether one runs and the one
// that stops it. start() begins one of the three uploads and returns; it
// refuses a closed port, a delay it cannot take and a file it cannot open.
// The upload runs as steps of the event loop, and once it ends the operator
// is told how it went: a loss of the line and what was sent in one message.
// Whoever must stay still while an upload runs follows started() and
// finished(), or asks isRunning().
class UploadRunner final : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Bytes, Items, Blocks };

    // `ending` is true once the program is ending: the upload then ends
    // without a word.
    UploadRunner(SerialPort &port, Notifier &notifier, Clock &clock, Timer &timer,
                 std::function<bool()> ending, QObject *parent = nullptr);
    ~UploadRunner() override;

    // Starts an upload of the file at `path`; `delayField` is the delay box's
    // text (not read for blocks). A refused upload is told and does not
    // start: false, and no signal.
    bool start(Kind kind, const QString &path, const QString &delayField);

    bool isRunning() const { return m_upload != nullptr; }
    // Ends the running upload at once (what waits for the line is dropped);
    // finished() comes before this returns.
    void stop();

signals:
    // The first unit is about to go out.
    void started();
    // The count of units sent so far (paced uploads).
    void progress(qint64 count);
    // The upload is over, isRunning() false by then, before the operator is
    // told how it went.
    void finished(const UploadOutcome &outcome);

private:
    void uploadEnded(const UploadOutcome &outcome);
    void report(const UploadOutcome &outcome);

    SerialPort &m_port;
    Notifier &m_notifier;
    Clock &m_clock;
    Timer &m_timer;
    std::function<bool()> m_ending;
    std::unique_ptr<Upload> m_upload;
    Kind m_kind = Kind::Bytes;
    QString m_path;
};
