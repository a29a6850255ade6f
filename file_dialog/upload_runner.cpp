#include "file_dialog/upload_runner.h"

#include "failure_text/failure_text.h"
#include "file_dialog/upload.h"
#include "platform/file_access.h"
#include "platform/notifier.h"
#include "platform/serial_port.h"

#include <memory>
#include <utility>

UploadRunner::UploadRunner(SerialPort &port, Notifier &notifier, Clock &clock, Timer &timer,
                           std::function<bool()> ending, QObject *parent)
    : QObject(parent), m_port(port), m_notifier(notifier), m_clock(clock), m_timer(timer),
      m_ending(std::move(ending))
{ }

UploadRunner::~UploadRunner() = default;

bool UploadRunner::start(Kind kind, const QString &path, const QString &delayField)
{
    if (m_upload)
        return false;
    if (!m_port.portOpen()) {
        m_notifier.message(portClosedText(m_port.deviceName()));
        return false;
    }
    // The block upload takes no pause; the others refuse one that would
    // hold the line, and the operator, for longer than a minute a unit.
    std::optional<Clock::Duration> delay;
    if (kind != Kind::Blocks) {
        delay = delayFromField(delayField);
        if (!delay) {
            m_notifier.message(delayRefusalText(delayField));
            return false;
        }
    }
    auto file = std::make_shared<FileReader>(path);
    if (!file->status()) {
        m_notifier.message(fileFailureText(path, file->status().failure()));
        return false;
    }

    const UploadContext context{m_port, m_clock, m_timer};
    switch (kind) {
    case Kind::Bytes:
        m_upload = pacedUpload(byteUnits(fileBytes(file)), *delay, context);
        break;
    case Kind::Items:
        m_upload = pacedUpload(itemUnits(fileBytes(file)), *delay, context);
        break;
    case Kind::Blocks:
        m_upload = blockUpload(fileBytes(file), context);
        break;
    }
    m_kind = kind;
    m_path = path;
    connect(m_upload.get(), &Upload::progress, this, &UploadRunner::progress);
    connect(m_upload.get(), &Upload::finished, this, &UploadRunner::uploadEnded);
    emit started();
    m_upload->start();
    return true;
}

void UploadRunner::stop()
{
    if (m_upload)
        m_upload->stop();
}

void UploadRunner::uploadEnded(const UploadOutcome &outcome)
{
    // Raised from the upload's own call: it goes once that call is over.
    m_upload.release()->deleteLater();
    emit finished(outcome);
    // "終了" closes the port under a running upload; the program is ending
    // then and the operator asked for it.
    if (m_ending && m_ending())
        return;
    report(outcome);
}

void UploadRunner::report(const UploadOutcome &outcome)
{
    if (outcome.ok()) {
        // Every unit went out; a loss in the last pause is still told.
        if (outcome.lostAfter)
            m_notifier.message(portLostText(m_port.deviceName(), *outcome.lostAfter));
        return;
    }
    QString text = uploadStoppedText(outcome.sent, m_kind == Kind::Items);
    // A lost line: the loss and its reason first, then what went out.
    if (outcome.failure && outcome.failure->cause == Cause::Lost)
        text = portLostText(m_port.deviceName(), *outcome.failure) + u'\n' + text;
    else if (outcome.failure)
        text += uploadFailureText(m_port.deviceName(), m_path, *outcome.failure);
    m_notifier.message(text);
}
