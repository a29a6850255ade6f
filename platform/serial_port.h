#pragma once

#include "platform/codepage932.h"
#include "platform/line_settings.h"
#include "platform/result.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The modem input lines, as the line reports them.
struct ModemLines {
    bool cts = false;
    bool dsr = false;
    bool dcd = false;
    bool ri = false;

    friend bool operator==(const ModemLines &, const ModemLines &) = default;
};

// The modem output lines the program sets.
enum class OutputLine { Dtr, Rts };

// The serial port the main window holds for the whole run. The property
// logic (settings, flow control, decoding) lives here; a concrete port
// supplies the device underneath. Every operation that can fail gives a
// Result: a cause and the system's reason.
class SerialPort : public QObject
{
    Q_OBJECT

public:
    explicit SerialPort(QObject *parent = nullptr);

    // PortOpen. Opening applies the current settings and flow control. A port
    // that cannot be opened says why: no device, not found, permission
    // denied, held by another program or a lock file, or another reason.
    Result setPortOpen(bool open);
    bool portOpen() const { return isDeviceOpen(); }
    virtual QString deviceName() const = 0;
    // What an opening of `device` would refuse, found before anything is
    // given up for it: nothing stands at the path, it is no serial line, the
    // user may not open it, another program holds it. Passing is no promise
    // that the opening succeeds (the device may go in between). The port and
    // its own line are left as they are; `device` is another line than the
    // port's.
    virtual Result checkDevice(const QString &device) const;
    // The device the next opening opens (a path, a link to one); taken only
    // while the port is closed.
    virtual void setDeviceName(const QString &device) = 0;

    // The settings and the flow control together, in one write to the line.
    // A write that fails (the device gone, an I/O error) leaves the line as
    // it was, with the system's reason.
    // A line may take the write and keep values of its own (a pseudo-terminal
    // and some USB adapters run 8 bits without parity only): that is no
    // failure. settings() and handshaking() then say what the line runs as,
    // and askedLine() what was asked.
    Result setLine(const LineState &asked);
    // What the last accepted setLine() (or the opening) asked for.
    LineState askedLine() const { return m_asked; }
    LineState line() const { return {m_settings, m_handshaking}; }

    // The settings the line runs as, as the "9600,N,8,1" text.
    QString settings() const { return settingsText(m_settings); }

    // Flow control alone, the settings the line runs as kept.
    Result setHandshaking(FlowControl flow) { return setLine({m_settings, flow}); }
    FlowControl handshaking() const { return m_handshaking; }

    // Input: everything received and not yet taken, as bytes, or decoded as
    // code page 932 text, keeping a character split between two reads. The
    // reader decides which it takes.
    QString inputText();
    QByteArray inputBytes();
    // Starts the text decoding afresh: a lead byte held back for the next read
    // is dropped, so it cannot join bytes that come after the text area was
    // cleared or the reader went from bytes to text.
    void restartDecoder() { m_decoder.reset(); }

    // Output: handed to the operating system before these return (waiting,
    // with the event pump running, while the line cannot take more). Fails
    // Closed when the port is closed, Sending while an earlier output is
    // still on its way, or with the system's reason.
    Result outputText(QStringView text);
    // The same for bytes. A line held back (XOFF, CTS low) can keep the wait
    // going for ever: `stopWhen` is asked after every run of the pump in it,
    // and true ends the output there, failing Stopped with the rest of the
    // bytes not sent. `handedOver`, when given, tells how many of the bytes
    // went to the operating system, on a failure too.
    Result output(QByteArrayView bytes, const std::function<bool()> &stopWhen = {},
                  qsizetype *handedOver = nullptr);

    // Bytes taken from the line and bytes handed to the operating system,
    // since the port was made, over every device it opened.
    qint64 receivedBytes() const { return m_received; }
    qint64 sentBytes() const { return m_sent; }

    // The modem lines of the open line. nullopt when the port is closed or
    // the line has none (a pseudo-terminal). Both output lines are set on
    // when a line opens. A line without modem lines refuses the setting
    // (NoModemLines), a closed port fails Closed.
    virtual std::optional<ModemLines> modemLines() const { return std::nullopt; }
    virtual std::optional<bool> outputLine(OutputLine) const { return std::nullopt; }
    virtual Result setOutputLine(OutputLine, bool)
    {
        return Result::failed(isDeviceOpen() ? Cause::NoModemLines : Cause::Closed);
    }
    // Holds the line in a break for `ms` milliseconds without blocking: the
    // call returns at once and breakEnded() follows. Fails Closed when the
    // port is closed and Sending while a break is under way.
    virtual Result sendBreak(int ms);
    virtual bool breakUnderWay() const { return false; }

signals:
    // Received characters are waiting.
    void inputWaiting();
    // The device went away while open (an adapter pulled, the far end
    // closed). Raised once per loss; the port is closed by then. The
    // failure is Lost, with the system's reason or as a hang-up.
    void portLost(const Failure &failure);
    // The byte counts changed (raised at most once per read or output).
    void countsChanged();
    // Every byte the line delivered, as taken, before any decoding, in text
    // and binary mode alike; and every byte handed to the operating system,
    // as it went. For a record of the line and the view of its bytes.
    void bytesReceived(const QByteArray &bytes);
    void bytesSent(const QByteArray &bytes);
    // A modem input line changed; raised from the window's thread.
    void modemLinesChanged(const ModemLines &lines);
    // A break that sendBreak() started is over.
    void breakEnded();

protected:
    virtual Result openDevice() = 0;
    virtual void closeDevice() = 0;
    virtual bool isDeviceOpen() const = 0;
    // Writes the settings and the flow control to the line in one go and reads
    // back what it runs as into `runs`. Fails only when the line could not be
    // written or read back.
    virtual Result applyLine(const LineSettings &settings, FlowControl handshaking, LineState *runs) = 0;
    virtual QByteArray takeInput() = 0;
    // Hands all of `bytes` to the operating system, counting in `handedOver`
    // what it took; waits with the pump running while the line cannot take
    // more, and ends the wait failing Stopped once `stopWhen` (when set) is
    // true after a run of the pump.
    virtual Result writeAll(QByteArrayView bytes, const std::function<bool()> &stopWhen,
                            qsizetype &handedOver) = 0;

private:
    Result writeLine(const LineState &asked);

    LineSettings m_settings;
    FlowControl m_handshaking = FlowControl::None;
    LineState m_asked;
    Cp932StreamDecoder m_decoder;
    bool m_writing = false;
    qint64 m_received = 0;
    qint64 m_sent = 0;
};
