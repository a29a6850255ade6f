/*
 * Turns the device's growing log into LoggedByte records. update() reads what was appended, cuts
 * it at newlines and hands each whole line to parse(), which stores either a byte record or the
 * closing summary; count() updates first, while values() sees only what earlier updates stored.
 * summaryOf() builds the line to compare that summary with.
 */
#include "tests/support/device_log.h"

#include <QCryptographicHash>

bool DeviceLog::update()
{
    if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
        return true; // not written yet
    m_partial += m_file.readAll();
    qsizetype start = 0;
    for (qsizetype end; (end = m_partial.indexOf('\n', start)) >= 0; start = end + 1) {
        if (!parse(QByteArrayView(m_partial).sliced(start, end - start)))
            return false;
    }
    // An unfinished last line stays here until its newline comes with a later update.
    m_partial.remove(0, start);
    return true;
}

qsizetype DeviceLog::count()
{
    update();
    return m_bytes.size();
}

QByteArray DeviceLog::values() const
{
    QByteArray out;
    for (const LoggedByte &b : m_bytes)
        out.append(char(b.value));
    return out;
}

bool DeviceLog::parse(QByteArrayView line)
{
    if (line.startsWith("total ")) {
        m_summary = line.toByteArray();
        return true;
    }
    const QList<QByteArray> fields = line.toByteArray().split(' ');
    const QList<QByteArray> seconds = fields.value(0).split('.');
    if (fields.size() < 2 || fields.size() > 3 || seconds.size() != 2 || seconds[1].size() != 6 ||
        fields[1].size() != 2)
        return false;
    bool okWhole = false, okMicros = false, okValue = false;
    LoggedByte b;
    // Six digits after the point make this whole microseconds: 12.034567 gives 12 * 1000000 +
    // 34567 = 12034567.
    b.micros = seconds[0].toLongLong(&okWhole) * 1000000 + seconds[1].toLongLong(&okMicros);
    b.value = quint8(fields[1].toUInt(&okValue, 16));
    b.dropped = fields.size() == 3;
    if (!okWhole || !okMicros || !okValue || (b.dropped && fields[2] != "dropped"))
        return false;
    m_bytes.append(b);
    return true;
}

QByteArray summaryOf(const QByteArray &received, int dropped)
{
    return "total " + QByteArray::number(received.size()) + " sha256 " +
        QCryptographicHash::hash(received, QCryptographicHash::Sha256).toHex() + " dropped " +
        QByteArray::number(dropped);
}
