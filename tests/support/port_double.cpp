/*
 * Plays a serial port in memory, with outcomes decided by the failures, limits and modem lines a
 * test has set. Opens and line settings are logged before they can fail, breaks and outputs only
 * once accepted. Received bytes gather in one buffer until takeInput() empties it.
 */
#include "tests/support/port_double.h"

#include <QTimer>

#include <algorithm>

void PortDouble::receive(const QByteArray &bytes)
{
    m_input.append(bytes);
    emit inputWaiting();
}

void PortDouble::loseLine(const QString &reason)
{
    lose(Failure{Cause::Lost, reason});
}

void PortDouble::releaseLine()
{
    m_room = -1;
    if (m_watchingRoom)
        roomOnLine();
}

void PortDouble::setModemLines(std::optional<ModemLines> lines)
{
    m_lines = lines;
    if (m_open && m_lines)
        emit modemLinesChanged(*m_lines);
}

std::optional<ModemLines> PortDouble::modemLines() const
{
    return m_open ? m_lines : std::nullopt;
}

std::optional<bool> PortDouble::outputLine(OutputLine line) const
{
    if (!m_open || !m_lines)
        return std::nullopt;
    return line == OutputLine::Dtr ? m_dtr : m_rts;
}

Result PortDouble::setOutputLine(OutputLine line, bool on)
{
    if (!m_open)
        return Result::failed(Cause::Closed);
    if (!m_lines)
        return Result::failed(Cause::NoModemLines);
    (line == OutputLine::Dtr ? m_dtr : m_rts) = on;
    return {};
}

Result PortDouble::sendBreak(int ms)
{
    if (!m_open)
        return Result::failed(Cause::Closed);
    if (m_breaking)
        return Result::failed(Cause::Breaking);
    calls << QStringLiteral("break %1").arg(ms);
    m_breaking = true;
    // The number matters when a close ends break 1 and break 2 starts before the first timer runs:
    // that timer finds m_breaking true, but 1 is not 2, so it leaves break 2 alone.
    QTimer::singleShot(0, this, [this, number = ++m_breaks] {
        if (m_breaking && number == m_breaks) {
            m_breaking = false;
            emit breakEnded();
        }
    });
    return {};
}

Result PortDouble::openDevice()
{
    calls << QStringLiteral("open");
    if (m_openFailure)
        return *m_openFailure;
    m_open = true;
    m_dtr = true;
    m_rts = true;
    return {};
}

void PortDouble::closeDevice()
{
    calls << QStringLiteral("close");
    m_open = false;
    // The flag is cleared before the signal, so a timer still pending cannot report the same break
    // twice.
    if (std::exchange(m_breaking, false))
        emit breakEnded();
}

Result PortDouble::applyLine(const LineSettings &settings, FlowControl handshaking, LineState *runs)
{
    calls << QStringLiteral("line %1 h%2").arg(settingsText(settings)).arg(int(handshaking));
    if (!m_lineError.isEmpty())
        return Result::failed(Cause::Other, m_lineError);
    *runs = {settings, handshaking};
    // This still counts as success: the refused rate shows only in `runs`, which keeps the current
    // speed.
    if (m_refusedBauds.contains(settings.baud))
        runs->settings.baud = line().settings.baud;
    return {};
}

QByteArray PortDouble::takeInput()
{
    return std::exchange(m_input, {});
}

qsizetype PortDouble::writeSome(QByteArrayView bytes, std::optional<Failure> &failure)
{
    if (m_okOutputs == 0) {
        failure = Failure{Cause::Lost, QStringLiteral("Input/output error")};
        return 0;
    }
    // With room for 3, a 5-byte write takes 3 and the next takes none, without a failure.
    const QByteArrayView taken = m_room < 0 ? bytes : bytes.first(std::min(bytes.size(), m_room));
    if (m_room >= 0)
        m_room -= taken.size();
    if (taken.isEmpty())
        return 0;
    // Only writes that took bytes use up the allowance; -1 stays unlimited.
    if (m_okOutputs > 0)
        --m_okOutputs;
    calls << QStringLiteral("output ") + QString::fromLatin1(taken.toByteArray().toHex());
    outputs << taken.toByteArray();
    return taken.size();
}
