#include "file_dialog/upload_runner.h"

#include "failure_text/failure_text.h"
#include "file_dialog/upload.h"
#include "platform/file_access.h"
#include "platform/notifier.h"
#include "platform/serial_port.h"

#include <memory>
#include <utility>

namespace {

// Keeps the file commands off for as long as it lives.
class CommandsOff
{
public:
    explicit CommandsOff(const std::function<void(bool)> &setEnabled) : m_setEnabled(setEnabled)
    {
        m_setEnabled(false);
    }
    ~CommandsOff() { m_setEnabled(true); }
    CommandsOff(const CommandsOff &) = delete;
    CommandsOff &operator=(const CommandsOff &) = delete;

private:
    const std::function<void(bool)> &m_setEnabled;
};

} // namespace

UploadRunner::UploadRunner(SerialPort &port, Notifier &notifier, Clock &clock, EventPump pump, Hooks hooks)
    : m_port(port), m_notifier(notifier), m_clock(clock), m_pump(std::move(pump)), m_hooks(std::move(hooks))
{ }

void UploadRunner::requestStop(bool close)
{
    if (!m_running)
        return;
    if (close)
        m_stop = Stop::Close;
    else if (m_stop == Stop::None)
        m_stop = Stop::Stay;
}

UploadRunner::After UploadRunner::run(Kind kind, const QString &path, const QString &delayField)
{
    if (!m_port.portOpen()) {
        m_notifier.message(portClosedText(m_port.deviceName()));
        return After::Stay;
    }
    // The block upload takes no pause; the others refuse one that would
    // hold the line, and the operator, for longer than a minute a unit.
    std::optional<Clock::Duration> delay;
    if (kind != Kind::Blocks) {
        delay = delayFromField(delayField);
        if (!delay) {
            m_notifier.message(delayRefusalText(delayField));
            return After::Stay;
        }
    }
    auto file = std::make_shared<FileReader>(path);
    if (!file->status()) {
        m_notifier.message(fileFailureText(path, file->status().failure()));
        return After::Stay;
    }

    UploadOutcome outcome;
    std::optional<Failure> lost;
    {
        // The event pump runs during the upload; another file command started
        // from there would send over this one.
        const CommandsOff off(m_hooks.setCommandsEnabled);
        m_running = true;
        m_stop = Stop::None;
        m_port.holdLossMessage();
        UploadContext context{m_port, m_clock, m_pump, [this] { return m_stop != Stop::None; }};
        switch (kind) {
        case Kind::Bytes:
            outcome = pacedSend(byteUnits(fileBytes(file)), *delay, context, m_hooks.showCount);
            break;
        case Kind::Items:
            outcome = pacedSend(itemUnits(fileBytes(file)), *delay, context, m_hooks.showCount);
            break;
        case Kind::Blocks:
            outcome = blockUpload(fileBytes(file), context);
            break;
        }
        lost = m_port.endLossMessageHold();
        m_running = false;
    }
    const Stop stop = std::exchange(m_stop, Stop::None);
    // "終了" closes the port under a running upload; the program is ending
    // then and the operator asked for it.
    if (m_hooks.ending())
        return After::Stay;
    if (outcome.ok()) {
        // Every unit went out; a loss in the last pause is still told.
        if (lost)
            m_notifier.message(portLostText(m_port.deviceName(), *lost));
        return After::Close;
    }
    reportFailure(kind, path, outcome, lost);
    return stop == Stop::Close ? After::Close : After::Stay;
}

void UploadRunner::reportFailure(Kind kind, const QString &path, const UploadOutcome &outcome,
                                 const std::optional<Failure> &lost)
{
    QString text = uploadStoppedText(outcome.sent, kind == Kind::Items);
    // A lost line: the loss and its reason first, then what went out. An
    // output that failed Lost, or Closed on a line lost while the pump ran,
    // then only repeats the loss; a file that failed as well is still told.
    const bool repeatsLoss =
        outcome.failure && (outcome.failure->cause == Cause::Lost || outcome.failure->cause == Cause::Closed);
    if (lost)
        text = portLostText(m_port.deviceName(), *lost) + u'\n' + text;
    if (outcome.failure && !(lost && repeatsLoss))
        text += uploadFailureText(m_port.deviceName(), path, *outcome.failure);
    m_notifier.message(text);
}
