#include "platform/reconnector.h"

#include "platform/serial_port.h"

#include <QDir>
#include <QFileInfo>

bool reopensAfterLoss(const QString &device)
{
    if (device.isEmpty())
        return false;
    const QFileInfo info(device);
    return info.isSymLink() ||
        !QDir::cleanPath(info.absoluteFilePath()).startsWith(QLatin1String("/dev/pts/"));
}

Reconnector::Reconnector(SerialPort &port, QObject *parent) : QObject(parent), m_port(port)
{
    connect(&m_port, &SerialPort::portLost, this, &Reconnector::lost);
    connect(&m_watch, &DeviceWatch::changed, this, &Reconnector::check);
}

void Reconnector::remember()
{
    m_gone = identifyDevice(m_port.deviceName());
    m_goneLink = m_gone && m_gone->linkInode != 0 ? m_gone : std::nullopt;
}

void Reconnector::forget()
{
    m_watch.stop();
    m_gone.reset();
    m_goneLink.reset();
    m_refused.reset();
}

void Reconnector::lost()
{
    if (ending() || !reopensAfterLoss(m_port.deviceName()))
        return;
    m_refused.reset();
    m_watch.start(m_port.deviceName());
    // The device may be back already when the loss is noticed late; the
    // first look waits until the handlers of the loss have had their turn, so
    // that the return is never told before the loss.
    QMetaObject::invokeMethod(this, &Reconnector::check, Qt::QueuedConnection);
}

void Reconnector::check()
{
    if (!m_watch.isActive())
        return;
    if (ending() || m_port.portOpen()) {
        m_watch.stop();
        return;
    }
    const std::optional<DeviceIdentity> now = identifyDevice(m_port.deviceName());
    if (!now) {
        // Gone for good: whatever comes next under the name is its return.
        m_gone.reset();
        m_refused.reset();
        m_watch.setPolling(false);
        return;
    }
    if (now == m_gone)
        return;
    // A link left behind by a device that was killed leads to a number that
    // any program may be given next; only the link put in place again is
    // the device's return.
    if (m_goneLink && now->pseudoTerminal() && now->linkInode != 0 && now->sameLink(*m_goneLink))
        return;
    const Result opened = m_port.setPortOpen(true);
    if (opened) {
        m_watch.stop();
        remember();
        emit reopened();
        return;
    }
    // Permission denied, held by another program: a program letting go of
    // it leaves no trace in the folder, so the watch looks once a second.
    m_watch.setPolling(true);
    if (!m_refused || !now->sameNode(*m_refused)) {
        m_refused = now;
        emit refused(opened.failure());
    }
}
