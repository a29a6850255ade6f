#include "platform/serial_port.h"

#include "platform/reconnector.h"

#include <utility>

namespace {

// Set while bytes are being handed over, so that a handler run by the event
// pump in the middle cannot slip its own bytes into a block.
class WriteGuard
{
public:
    explicit WriteGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~WriteGuard() { m_flag = false; }

private:
    bool &m_flag;
};

} // namespace

SerialPort::SerialPort(QObject *parent) : QObject(parent)
{
    // Connected before any window's handler, so the reason is kept by the
    // time they run.
    connect(this, &SerialPort::portLost, this, [this](const QString &reason) {
        if (m_lossMessageHeld && !m_heldLoss)
            m_heldLoss = reason;
    });
}

QString SerialPort::closedText() const
{
    return QStringLiteral("シリアルポート %1 が閉じています。").arg(deviceName());
}

QString SerialPort::lostText(const QString &reason) const
{
    return QStringLiteral("シリアルポート %1 との接続が切れました: %2\nポートを閉じました。").arg(deviceName(), reason)
        + (reopensAfterLoss(deviceName())
               ? QStringLiteral("装置が戻ると開き直します。")
               : QStringLiteral("疑似端末の番号は別のプログラムに渡ることがあるため、開き直しません。"));
}

void SerialPort::holdLossMessage()
{
    m_lossMessageHeld = true;
    m_heldLoss.reset();
}

std::optional<QString> SerialPort::endLossMessageHold()
{
    m_lossMessageHeld = false;
    return std::exchange(m_heldLoss, std::nullopt);
}

bool SerialPort::setPortOpen(bool open)
{
    if (!open) {
        if (isDeviceOpen())
            closeDevice();
        return true;
    }
    if (isDeviceOpen())
        return true;
    QString error;
    if (!openDevice(&error)) {
        setError(error);
        return false;
    }
    if (!writeLine(line())) {
        closeDevice();
        return false;
    }
    m_decoder.reset();
    return true;
}

bool SerialPort::setLine(QStringView settingsText, int handshaking)
{
    if (handshaking < HandshakeNone || handshaking > HandshakeRtsXonXoff) {
        setError(QStringLiteral("フロー制御 %1 は扱えません (0 から 3)").arg(handshaking));
        return false;
    }
    const SettingsParse parsed = parseSettings(settingsText, m_settings);
    if (!parsed.settings) {
        setError(parsed.error);
        return false;
    }
    const LineState asked{*parsed.settings, handshaking};
    if (isDeviceOpen())
        return writeLine(asked);
    m_asked = asked;
    m_settings = asked.settings;
    m_handshaking = asked.handshaking;
    return true;
}

bool SerialPort::writeLine(const LineState &asked)
{
    LineState runs;
    QString error;
    if (!applyLine(asked.settings, asked.handshaking, &runs, &error)) {
        setError(error);
        return false;
    }
    // What the line took, not what was asked: the next change starts from it.
    m_asked = asked;
    m_settings = runs.settings;
    m_handshaking = runs.handshaking;
    return true;
}

QString SerialPort::inputText()
{
    if (!isDeviceOpen())
        return QString();
    return m_decoder.decode(takeInput());
}

QByteArray SerialPort::inputBytes()
{
    if (!isDeviceOpen())
        return QByteArray();
    return takeInput();
}

bool SerialPort::outputText(QStringView text)
{
    return output(EncodeCp932(text).bytes);
}

bool SerialPort::output(QByteArrayView bytes)
{
    if (!isDeviceOpen()) {
        setError(closedText());
        return false;
    }
    if (m_writing) {
        setError(QStringLiteral("前の送信がまだ終わっていません。"));
        return false;
    }
    WriteGuard guard(m_writing);
    QString error;
    if (!writeAll(bytes, &error)) {
        setError(error);
        return false;
    }
    return true;
}
