#pragma once

#include "platform/device_watch.h"
#include "platform/result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class SerialPort;

// Whether a line lost on `device` is opened again when the device comes
// back. Not on a pseudo-terminal named by its number: the number goes to
// whichever program asks next, which may be another program's terminal. A
// link to one (korvela-device --link) is put in place again by the device
// itself and is followed.
bool reopensAfterLoss(const QString &device);

// Brings the line back after a loss: watches the device's path and opens the
// port again, with the settings and flow control it had, once the path leads
// to a device other than the one that went away. A device that is back but
// cannot be opened is reported once for each time it comes back, and the
// watch goes on.
class Reconnector final : public QObject
{
    Q_OBJECT

public:
    // Follows the port's losses from now on: construct it before the windows
    // that hold the port, so that a window telling of a loss finds the wait
    // for the line's return begun.
    explicit Reconnector(SerialPort &port, QObject *parent = nullptr);

    // The device that is open now is the one whose loss will be waited out:
    // after the loss, a path that still leads to that node is not its return.
    void remember();
    // The operator chose another port: a line lost before is no longer
    // waited for. The port chosen is the one followed from now on.
    void forget();

    // True from then on: the program is ending, nothing is reopened.
    void setEnding(std::function<bool()> ending) { m_ending = std::move(ending); }

    bool isWaiting() const { return m_watch.isActive(); }
    const DeviceWatch &watch() const { return m_watch; }

signals:
    // The port is open again.
    void reopened();
    // The device is back but cannot be opened, for this cause.
    void refused(const Failure &failure);

private:
    void lost();
    void check();
    bool ending() const { return m_ending && m_ending(); }

    SerialPort &m_port;
    DeviceWatch m_watch;
    std::function<bool()> m_ending;
    std::optional<DeviceIdentity> m_gone;
    // The link the lost line was opened through, kept while its target is
    // missing.
    std::optional<DeviceIdentity> m_goneLink;
    std::optional<DeviceIdentity> m_refused;
};
