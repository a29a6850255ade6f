#pragma once

#include "platform/serial_port.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>

// A serial port that records what it was asked: every open, close, line
// configuration, output and break, in order. Tests feed it received bytes
// with receive(), set its modem input lines, and can make its output fail.
class PortDouble final : public SerialPort
{
    Q_OBJECT

public:
    using SerialPort::SerialPort;

    QString deviceName() const override { return m_device; }
    void setDeviceName(const QString &device) override
    {
        if (!m_open)
            m_device = device;
    }

    // Queues bytes as if the device had sent them and raises inputWaiting.
    void receive(const QByteArray &bytes);
    // The line takes the bytes of the next `okCount` writes; the write after
    // them fails, and the line is lost ("Input/output error"), told from the
    // event loop as the real port tells it (-1: never).
    void failOutputAfter(int okCount) { m_okOutputs = okCount; }
    // The line takes `bytes` more and then nothing, as under an XOFF that no
    // XON follows (-1: it takes everything), until releaseLine().
    void holdLineAfter(qsizetype bytes) { m_room = bytes; }
    // The line takes everything again, what waits at once.
    void releaseLine();
    // Whether the port asks to hear of room on the line.
    bool watchingRoom() const { return m_watchingRoom; }
    // Line writes fail with this reason (empty: they succeed).
    void failLineWrites(const QString &reason) { m_lineError = reason; }
    // The line cannot run at `baud`: a write asking for it is taken and the
    // line keeps the speed it ran at, as a driver does with a rate it cannot
    // make.
    void refuseBaud(int baud) { m_refusedBauds << baud; }
    // Opening fails with this failure from now on.
    void failOpen(const Failure &failure) { m_openFailure.emplace(failure); }
    // The device goes away: the port closes and raises portLost, Lost with
    // `reason` as the system's.
    void loseLine(const QString &reason);
    // The modem input lines the line has (nullopt: none, as on a
    // pseudo-terminal). Raises modemLinesChanged while the port is open on a
    // line that has them. DTR and RTS go on at each opening.
    void setModemLines(std::optional<ModemLines> lines);

    std::optional<ModemLines> modemLines() const override;
    std::optional<bool> outputLine(OutputLine line) const override;
    Result setOutputLine(OutputLine line, bool on) override;
    // Records "break 250"; the break ends, and breakEnded comes, once the
    // event loop runs, or when the port closes.
    Result sendBreak(int ms) override;
    bool breakUnderWay() const override { return m_breaking; }

    // "open", "close", "line 2400,N,8,1 h0", "output <hex>", "break 250" in
    // order; an output is what one write handed the line.
    QStringList calls;
    QList<QByteArray> outputs;

protected:
    Result openDevice() override;
    void closeDevice() override;
    bool isDeviceOpen() const override { return m_open; }
    Result applyLine(const LineSettings &settings, FlowControl handshaking, LineState *runs) override;
    QByteArray takeInput() override;
    qsizetype writeSome(QByteArrayView bytes, std::optional<Failure> &failure) override;
    void watchRoom(bool on) override { m_watchingRoom = on; }

private:
    QString m_device = QStringLiteral("/dev/double");
    bool m_open = false;
    int m_okOutputs = -1;
    qsizetype m_room = -1;
    bool m_watchingRoom = false;
    QString m_lineError;
    QList<int> m_refusedBauds;
    std::optional<Failure> m_openFailure;
    QByteArray m_input;
    std::optional<ModemLines> m_lines;
    bool m_dtr = false;
    bool m_rts = false;
    bool m_breaking = false;
    // Tells a break's zero timer from that of an earlier break.
    int m_breaks = 0;
};
