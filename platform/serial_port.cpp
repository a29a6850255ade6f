#include "platform/serial_port.h"

namespace {

// Bytes already taken are cut off the front of the waiting output once they
// are this many and at least half of it, so that a large output taken in
// small writes is not moved again for every write.
constexpr qsizetype kCompactAt = 64 * 1024;

} // namespace

SerialPort::SerialPort(QObject *parent) : QObject(parent)
{ }

Result SerialPort::setPortOpen(bool open)
{
    if (!open) {
        if (isDeviceOpen())
            closeLine();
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
    m_lossTold = false;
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
    // On failure the members keep their values, so line() still tells what ran before.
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

Result SerialPort::output(QByteArrayView bytes)
{
    if (!isDeviceOpen())
        return Result::failed(Cause::Closed);
    if (bytes.isEmpty())
        return {};
    if (outputWaiting() > 0) {
        m_waiting.append(bytes);
        emit outputWaitingChanged(outputWaiting());
        return {};
    }
    m_sentOfCut = 0;
    std::optional<Failure> failure;
    const qsizetype taken = writeSome(bytes, failure);
    // The rest waits before anyone hears of what went, so that an output
    // made meanwhile goes behind it.
    if (taken < bytes.size()) {
        m_waiting = bytes.sliced(taken).toByteArray();
        m_waitingFrom = 0;
    }
    if (taken > 0)
        countSent(bytes.first(taken));
    if (taken == bytes.size())
        return {};
    if (failure) {
        // Told from the event loop, where the write is tried again: a
        // caller of output() is never in the middle of a loss.
        QMetaObject::invokeMethod(this, &SerialPort::roomOnLine, Qt::QueuedConnection);
    } else {
        watchRoom(true);
    }
    emit outputWaitingChanged(outputWaiting());
    return {};
}

void SerialPort::roomOnLine()
{
    if (!isDeviceOpen() || outputWaiting() == 0)
        return;
    std::optional<Failure> failure;
    const qsizetype taken = writeSome(QByteArrayView(m_waiting).sliced(m_waitingFrom), failure);
    if (taken > 0) {
        const QByteArray went = m_waiting.sliced(m_waitingFrom, taken);
        m_waitingFrom += taken;
        countSent(went);
    }
    if (failure) {
        lose(*failure);
        return;
    }
    if (outputWaiting() > 0) {
        if (m_waitingFrom >= kCompactAt && m_waitingFrom >= m_waiting.size() / 2) {
            m_waiting.remove(0, m_waitingFrom);
            m_waitingFrom = 0;
        }
        watchRoom(true);
        if (taken > 0)
            emit outputWaitingChanged(outputWaiting());
        return;
    }
    m_waiting.clear();
    m_waitingFrom = 0;
    watchRoom(false);
    emit outputWaitingChanged(0);
    emit outputTaken();
}

OutputCut SerialPort::dropOutput()
{
    const OutputCut cut{m_sentOfCut, outputWaiting()};
    if (cut.dropped == 0)
        return cut;
    m_waiting.clear();
    m_waitingFrom = 0;
    watchRoom(false);
    emit outputWaitingChanged(0);
    return cut;
}

void SerialPort::countSent(QByteArrayView bytes)
{
    m_sent += bytes.size();
    m_sentOfCut += bytes.size();
    emit bytesSent(bytes.toByteArray());
    emit countsChanged();
}

void SerialPort::closeLine()
{
    const bool waited = outputWaiting() > 0;
    m_waiting.clear();
    m_waitingFrom = 0;
    closeDevice();
    if (waited)
        emit outputWaitingChanged(0);
}

void SerialPort::lose(Failure failure)
{
    if (m_lossTold || !isDeviceOpen())
        return;
    m_lossTold = true;
    failure.unsent = outputWaiting();
    failure.sentBefore = failure.unsent > 0 ? m_sentOfCut : 0;
    m_waiting.clear();
    m_waitingFrom = 0;
    closeDevice();
    // The loss first: whoever waits for the output hears why it went.
    emit portLost(failure);
    if (failure.unsent > 0)
        emit outputWaitingChanged(0);
}
