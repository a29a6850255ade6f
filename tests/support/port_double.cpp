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

bool PortDouble::openDevice(QString *)
{
    calls << QStringLiteral("open");
    m_open = true;
    return true;
}

void PortDouble::closeDevice()
{
    calls << QStringLiteral("close");
    m_open = false;
}

bool PortDouble::applyLine(const LineSettings &settings, int handshaking, LineState *runs,
                           QString *error)
{
    calls << QStringLiteral("line %1 h%2").arg(settingsText(settings)).arg(handshaking);
    if (!m_lineError.isEmpty()) {
        *error = m_lineError;
        return false;
    }
    *runs = {settings, handshaking};
    return true;
}

QByteArray PortDouble::takeInput()
{
    return std::exchange(m_input, {});
}

bool PortDouble::writeAll(QByteArrayView bytes, QString *error)
{
    if (m_okOutputs == 0) {
        *error = QStringLiteral("Input/output error");
        return false;
    }
    if (m_okOutputs > 0)
        --m_okOutputs;
    calls << QStringLiteral("output ") + QString::fromLatin1(bytes.toByteArray().toHex());
    outputs << bytes.toByteArray();
    return true;
}
