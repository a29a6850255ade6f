#include "tests/support/port_double.h"

#include <algorithm>

void PortDouble::receive(const QByteArray &bytes)
{
    m_input.append(bytes);
    emit inputWaiting();
}

void PortDouble::loseLine(const QString &reason)
{
    closeDevice();
    emit portLost(reason);
}

Result PortDouble::openDevice()
{
    calls << QStringLiteral("open");
    if (m_openFailure)
        return *m_openFailure;
    m_open = true;
    return {};
}

void PortDouble::closeDevice()
{
    calls << QStringLiteral("close");
    m_open = false;
}

Result PortDouble::applyLine(const LineSettings &settings, FlowControl handshaking, LineState *runs)
{
    calls << QStringLiteral("line %1 h%2").arg(settingsText(settings)).arg(int(handshaking));
    if (!m_lineError.isEmpty())
        return Result::failed(Cause::Other, m_lineError);
    *runs = {settings, handshaking};
    return {};
}

QByteArray PortDouble::takeInput()
{
    return std::exchange(m_input, {});
}

Result PortDouble::writeAll(QByteArrayView bytes, const std::function<bool()> &stopWhen,
                            qsizetype &handedOver)
{
    if (m_okOutputs == 0)
        return Result::failed(Cause::Other, QStringLiteral("Input/output error"));
    if (m_okOutputs > 0)
        --m_okOutputs;
    const QByteArrayView taken = m_room < 0 ? bytes : bytes.first(std::min(bytes.size(), m_room));
    if (m_room >= 0)
        m_room -= taken.size();
    handedOver = taken.size();
    if (!taken.isEmpty() || bytes.isEmpty()) {
        calls << QStringLiteral("output ") + QString::fromLatin1(taken.toByteArray().toHex());
        outputs << taken.toByteArray();
    }
    if (taken.size() == bytes.size())
        return {};
    for (int ask = 0; ask < kHeldAsks; ++ask) {
        ++heldAsks;
        if (stopWhen && stopWhen())
            return Result::failed(Cause::Stopped);
    }
    return Result::failed(Cause::Other, QStringLiteral("held for good"));
}
