#pragma once

#include "platform/serial_port.h"

class ModemLineWatch;
class QSerialPort;
class QSocketNotifier;
class QTimer;

// The serial control on a real device, through QSerialPort. Line settings
// and flow control go to the device's termios directly, so that RTS/CTS with
// XON/XOFF together and XON/XOFF without IXANY are possible.
class QtSerialPort final : public SerialPort
{
    Q_OBJECT

public:
    explicit QtSerialPort(QString device, QObject *parent = nullptr);
    ~QtSerialPort() override;

    QString deviceName() const override { return m_device; }
    void setDeviceName(const QString &device) override;
    // Looks at the path as the opening does, then opens the line for a
    // moment, without taking it, as the system's verdict on the permission
    // and on a program holding it exclusively (a line with modem lines sees
    // DTR raised and dropped, as at any opening); a lock file another
    // running program holds for the line refuses it too.
    Result checkDevice(const QString &device) const override;

    // The device to open when none is named: the first port the system lists.
    static QString defaultDevice();

    std::optional<ModemLines> modemLines() const override;
    std::optional<bool> outputLine(OutputLine line) const override;
    Result setOutputLine(OutputLine line, bool on) override;
    // A pseudo-terminal takes the break and sends nothing: its far end sees
    // no break, and the break runs its time all the same.
    Result sendBreak(int ms) override;
    bool breakUnderWay() const override;

protected:
    Result openDevice() override;
    void closeDevice() override;
    bool isDeviceOpen() const override;
    Result applyLine(const LineSettings &settings, FlowControl handshaking, LineState *runs) override;
    QByteArray takeInput() override;
    qsizetype writeSome(QByteArrayView bytes, std::optional<Failure> &failure) override;
    void watchRoom(bool on) override;

private:
    void handleError(int error);
    // Why QSerialPort would not open `line` (the device the port's path
    // leads to), in the system's terms; `error` is the errno its open left.
    Failure openFailure(const QString &line, int error) const;
    // Why the path cannot be a line, told before anything is opened or
    // locked; nullopt when it may be one.
    static std::optional<Failure> refusePath(const QString &device);
    // The open line's far end hung up, or the device went.
    bool hungUp() const;
    // The loss of the open line that a call failing with `error` met (0: a
    // call that gave none): a hang-up, or the system's error; no detail
    // when the line still answers and the call would only have blocked.
    Failure lossOf(int error) const;
    // Ends a break under way on the line; true when there was one.
    bool endBreak();
    void checkHangup();

    QString m_device;
    QSerialPort *m_serial = nullptr;
    // Watch the line for a hang-up and for room to write in, on a second
    // descriptor of the line; live while the port is open.
    int m_watchFd = -1;
    QSocketNotifier *m_hangupWatch = nullptr;
    QSocketNotifier *m_roomWatch = nullptr;
    bool m_readSinceHangupCheck = false;
    // Live while the port is open on a line with modem lines.
    ModemLineWatch *m_lineWatch = nullptr;
    // Ends the break under way.
    QTimer *m_breakTimer = nullptr;
    bool m_breaking = false;
};
