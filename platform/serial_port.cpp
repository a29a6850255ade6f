#include "platform/serial_port.h"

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
{ }

Result SerialPort::setPortOpen(bool open)
{
    if (!open) {
        if (isDeviceOpen())
            closeDevice();
        return {};
    }
    if (isDeviceOpen())
        return {};
    if (Result opened = openDevice(); !opened)
        return opened;
    if (Result written = writeLine(line()); !written) {
        closeDevice();
        return written;
    }
    m_decoder.reset();
    return {};
}

Result SerialPort::checkDevice(const QString &device) const
{
    return device.isEmpty() ? Result::failed(Cause::NoDevice) : Result();
}

Result SerialPort::setLine(const LineState &asked)
{
    if (isDeviceOpen())
        return writeLine(asked);
    m_asked = asked;
    m_settings = asked.settings;
    m_handshaking = asked.handshaking;
    return {};
}

Result SerialPort::writeLine(const LineState &asked)
{
    LineState runs;
    if (Result applied = applyLine(asked.settings, asked.handshaking, &runs); !applied)
        return applied;
    // What the line took, not what was asked: the next change starts from it.
    m_asked = asked;
    m_settings = runs.settings;
    m_handshaking = runs.handshaking;
    return {};
}

QString SerialPort::inputText()
{
    return m_decoder.decode(inputBytes());
}

QByteArray SerialPort::inputBytes()
{
    if (!isDeviceOpen())
        return QByteArray();
    QByteArray bytes = takeInput();
    if (!bytes.isEmpty()) {
        m_received += bytes.size();
        emit bytesReceived(bytes);
        emit countsChanged();
    }
    return bytes;
}

Result SerialPort::sendBreak(int)
{
    return isDeviceOpen() ? Result::failed(Cause::NoModemLines) : Result::failed(Cause::Closed);
}

Result SerialPort::outputText(QStringView text)
{
    return output(encodeCp932(text).bytes);
}

Result SerialPort::output(QByteArrayView bytes, const std::function<bool()> &stopWhen, qsizetype *handedOver)
{
    qsizetype uncounted = 0;
    qsizetype &taken = handedOver ? *handedOver : uncounted;
    taken = 0;
    if (!isDeviceOpen())
        return Result::failed(Cause::Closed);
    if (m_writing)
        return Result::failed(Cause::Sending);
    WriteGuard guard(m_writing);
    Result written = writeAll(bytes, stopWhen, taken);
    if (taken > 0) {
        m_sent += taken;
        emit bytesSent(bytes.first(taken).toByteArray());
        emit countsChanged();
    }
    return written;
}
