#pragma once

#include "platform/event_pump.h"
#include "platform/serial_port.h"

class QSerialPort;
class QSocketNotifier;

// The serial control on a real device, through QSerialPort. Line settings
// and flow control go to the device's termios directly, so that RTS/CTS with
// XON/XOFF together and XON/XOFF without IXANY are possible.
class QtSerialPort final : public SerialPort
{
    Q_OBJECT

public:
    QtSerialPort(QString device, EventPump pump, QObject *parent = nullptr);
    ~QtSerialPort() override;

    QString deviceName() const override { return m_device; }
    void setDeviceName(const QString &device) override;

    // The device to open when none is named: the first port the system lists.
    static QString defaultDevice();

protected:
    Result openDevice() override;
    void closeDevice() override;
    bool isDeviceOpen() const override;
    Result applyLine(const LineSettings &settings, FlowControl handshaking, LineState *runs) override;
    QByteArray takeInput() override;
    Result writeAll(QByteArrayView bytes, const std::function<bool()> &stopWhen,
                    qsizetype &handedOver) override;

private:
    void handleError(int error);
    Cause openFailureCause() const;
    void checkHangup();
    void lose(const QString &reason);

    QString m_device;
    EventPump m_pump;
    QSerialPort *m_serial = nullptr;
    // Watch the line for a hang-up; live while the port is open.
    int m_hangupFd = -1;
    QSocketNotifier *m_hangupWatch = nullptr;
    bool m_lostReported = false;
    int m_losses = 0;
};
