#include "tests/support/port_double.h"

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

Result PortDouble::writeAll(QByteArrayView bytes)
{
    if (m_okOutputs == 0)
        return Result::failed(Cause::Other, QStringLiteral("Input/output error"));
    if (m_okOutputs > 0)
        --m_okOutputs;
    calls << QStringLiteral("output ") + QString::fromLatin1(bytes.toByteArray().toHex());
    outputs << bytes.toByteArray();
    return {};
}
