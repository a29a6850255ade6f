#include "file_dialog/upload_runner.h"

#include "file_dialog/upload.h"
#include "platform/file_access.h"
#include "platform/notifier.h"
#include "platform/number_text.h"
#include "platform/port_text.h"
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

// Why the delay field cannot be taken: nothing in it, no number, or a
// number out of range.
QString delayRefusalText(const QString &field)
{
    const QString range = QStringLiteral("(0 から 6000 まで、1/100 秒単位: 6000 で 60 秒)");
    if (field.trimmed().isEmpty())
        return QStringLiteral("ディレイが入力されていません %1").arg(range);
    const QString shown = field.size() > 20 ? field.left(20) + u'…' : field;
    if (!leadingNumberIfAny(field))
        return QStringLiteral("ディレイ %1 は数値ではありません %2").arg(shown, range);
    return QStringLiteral("ディレイ %1 は扱えません %2").arg(shown, range);
}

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
    std::optional<QString> lost;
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
    reportFailure(kind, outcome, lost);
    return stop == Stop::Close ? After::Close : After::Stay;
}

void UploadRunner::reportFailure(Kind kind, const UploadOutcome &outcome, const std::optional<QString> &lost)
{
    const QString unit = kind == Kind::Items ? QStringLiteral("項目") : QStringLiteral("バイト");
    QString text = QStringLiteral("転送を中止しました: %1 %2送信済み。").arg(outcome.sent).arg(unit);
    // A lost line: the loss and its reason first, then what went out. The
    // upload's own error then only repeats the loss.
    if (lost)
        text = portLostText(m_port.deviceName(), *lost) + u'\n' + text;
    else
        text += outcome.error;
    m_notifier.message(text);
}
