#pragma once

#include "platform/serial_port.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// A serial port that records what it was asked: every open, close, line
// configuration and output, in order. Tests feed it received bytes with
// receive() and can make its output fail.
class PortDouble final : public SerialPort
{
    Q_OBJECT

public:
    using SerialPort::SerialPort;

    QString deviceName() const override { return QStringLiteral("/dev/double"); }

    // Queues bytes as if the device had sent them and raises inputWaiting.
    void receive(const QByteArray &bytes);
    // The next `okCount` outputs succeed, every one after fails (-1: never).
    void failOutputAfter(int okCount) { m_okOutputs = okCount; }
    // Line writes fail with this reason (empty: they succeed).
    void failLineWrites(const QString &reason) { m_lineError = reason; }
    // The device goes away: the port closes and raises portLost.
    void loseLine(const QString &reason);

    // "open", "close", "line 2400,N,8,1 h0", "output <hex>" in order.
    QStringList calls;
    QList<QByteArray> outputs;

protected:
    bool openDevice(QString *error) override;
    void closeDevice() override;
    bool isDeviceOpen() const override { return m_open; }
    bool applyLine(const LineSettings &settings, int handshaking, LineState *runs,
                   QString *error) override;
    QByteArray takeInput() override;
    bool writeAll(QByteArrayView bytes, QString *error) override;

private:
    bool m_open = false;
    int m_okOutputs = -1;
    QString m_lineError;
    QByteArray m_input;
};
