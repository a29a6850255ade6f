#include "file_dialog/upload_runner.h"

#include "failure_text/failure_text.h"
#include "file_dialog/upload.h"
#include "platform/file_access.h"
#include "platform/notifier.h"
#include "platform/serial_port.h"

#include <memory>
#include <utility>

UploadRunner::UploadRunner(SerialPort &port, Notifier &notifier, Clock &clock, EventPump pump,
                           std::function<bool()> ending, QObject *parent)
    : QObject(parent), m_port(port), m_notifier(notifier), m_clock(clock), m_pump(std::move(pump)),
      m_ending(std::move(ending))
{
    // The port is closed by the time this runs; the output in flight then
    // fails, and the loss is told with what was sent.
    connect(&m_port, &SerialPort::portLost, this, [this](const Failure &failure) {
        if (m_running && !m_lost)
            m_lost = failure;
    });
}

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
    m_running = true;
    m_stop = Stop::None;
    m_lost.reset();
    // The event pump runs during the upload: whatever would send over it, or
    // open the line again under it, follows this.
    emit started();
    UploadContext context{m_port, m_clock, m_pump, [this] { return m_stop != Stop::None; }};
    const auto showCount = [this](qint64 count) { emit progress(count); };
    switch (kind) {
    case Kind::Bytes:
        outcome = pacedSend(byteUnits(fileBytes(file)), *delay, context, showCount);
        break;
    case Kind::Items:
        outcome = pacedSend(itemUnits(fileBytes(file)), *delay, context, showCount);
        break;
    case Kind::Blocks:
        outcome = blockUpload(fileBytes(file), context);
        break;
    }
    m_running = false;
    const std::optional<Failure> lost = std::exchange(m_lost, std::nullopt);
    const Stop stop = std::exchange(m_stop, Stop::None);
    emit finished(outcome.sent, outcome.stopped, lost);
    // "終了" closes the port under a running upload; the program is ending
    // then and the operator asked for it.
    if (m_ending && m_ending())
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
