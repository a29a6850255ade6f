#include "tools/device/receive_log.h"

namespace {

// Seconds with six decimals, from whole microseconds so that no rounding of a
// floating-point value moves a byte into the next microsecond.
void appendSeconds(QByteArray &out, std::chrono::nanoseconds at)
{
    const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(at).count();
    out.append(QByteArray::number(us / 1000000)).append('.');
    out.append(QByteArray::number(us % 1000000).rightJustified(6, '0'));
}

} // namespace

ReceiveLog::ReceiveLog(std::chrono::milliseconds minGap) : m_minGap(minGap)
{ }

bool ReceiveLog::open(const QString &path, QString *error)
{
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    *error = m_file.errorString();
    return false;
}

QByteArray ReceiveLog::take(QByteArrayView bytes, std::chrono::nanoseconds at)
{
    m_total += bytes.size();
    m_hash.addData(bytes);

    QByteArray accepted;
    QByteArray lines;
    for (char c : bytes) {
        const bool tooSoon = m_lastAccepted && at - *m_lastAccepted < m_minGap;
        if (tooSoon) {
            ++m_dropped;
        } else {
            m_lastAccepted = at;
            accepted.append(c);
        }
        if (m_file.isOpen()) {
            appendSeconds(lines, at);
            lines.append(' ').append(QByteArray::number(quint8(c), 16).rightJustified(2, '0').toUpper());
            lines.append(tooSoon ? " dropped\n" : "\n");
        }
    }
    if (m_file.isOpen()) {
        // Flushed per read, so that whoever watches the log sees each byte as
        // it arrives.
        m_file.write(lines);
        m_file.flush();
    }
    return accepted;
}

QByteArray ReceiveLog::summary() const
{
    return "total " + QByteArray::number(m_total) + " sha256 " + m_hash.resultView().toByteArray().toHex() +
        " dropped " + QByteArray::number(m_dropped);
}

void ReceiveLog::finish()
{
    if (!m_file.isOpen())
        return;
    m_file.write(summary() + '\n');
    m_file.close();
}
