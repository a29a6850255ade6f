#pragma once

#include "platform/codepage932.h"
#include "platform/line_settings.h"
#include "platform/result.h"

#include <QByteArray>
#include <QObject>
#include <QString>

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

// An output cut short: of the bytes handed over since nothing last waited,
// `sent` went to the line and `dropped` never did.
struct OutputCut {
    qint64 sent = 0;
    qint64 dropped = 0;
};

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

    // Output: the bytes go to the line as it takes them, and these return at
    // once. What the line takes now is handed to the operating system before
    // they return; what it holds back (XOFF, CTS low, a full line) waits in
    // the port, in order behind any bytes already waiting, and goes as the
    // line makes room, from the event loop. Fails Closed when the port is
    // closed; a write that fails is the line's loss, told by portLost.
    Result outputText(QStringView text);
    Result output(QByteArrayView bytes);
    // The bytes handed to output() that the line has not taken yet.
    qint64 outputWaiting() const { return m_waiting.size() - m_waitingFrom; }
    // Drops the bytes that wait ("送信中止"): what of the output since
    // nothing last waited had gone, and what was dropped.
    OutputCut dropOutput();

    // Bytes taken from the line and bytes the line took from the port, since
    // the port was made, over every device it opened.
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
    // port is closed and Breaking while a break is under way.
    virtual Result sendBreak(int ms);
    virtual bool breakUnderWay() const { return false; }

signals:
    // Received characters are waiting.
    void inputWaiting();
    // The device went away while open (an adapter pulled, the far end
    // closed). Raised once per loss, from the event loop; the port is closed
    // by then. The failure is Lost, with the system's reason or as a
    // hang-up, and with the output that waited, dropped (unsent, sentBefore).
    void portLost(const Failure &failure);
    // The byte counts changed (raised at most once per read or write).
    void countsChanged();
    // Every byte the line delivered, as taken, before any decoding, in text
    // and binary mode alike; and every byte the line took from the port, as
    // it went. For a record of the line and the view of its bytes.
    void bytesReceived(const QByteArray &bytes);
    void bytesSent(const QByteArray &bytes);
    // A modem input line changed; raised from the window's thread.
    void modemLinesChanged(const ModemLines &lines);
    // A break that sendBreak() started is over.
    void breakEnded();
    // The count of bytes waiting to go out changed: bytes were handed over
    // or taken, or dropped (dropOutput(), a close, a loss).
    void outputWaitingChanged(qint64 bytes);
    // Every byte that waited has gone to the line. Raised from the event
    // loop only, never from output().
    void outputTaken();

protected:
    virtual Result openDevice() = 0;
    virtual void closeDevice() = 0;
    virtual bool isDeviceOpen() const = 0;
    // Writes the settings and the flow control to the line in one go and reads
    // back what it runs as into `runs`. Fails only when the line could not be
    // written or read back.
    virtual Result applyLine(const LineSettings &settings, FlowControl handshaking, LineState *runs) = 0;
    virtual QByteArray takeInput() = 0;
    // Hands the operating system as much of `bytes` as the line takes now,
    // without waiting: the count it took, 0 when the line is full. A write
    // that failed sets `failure` (Lost, with the system's reason), after
    // the bytes counted.
    virtual qsizetype writeSome(QByteArrayView bytes, std::optional<Failure> &failure) = 0;
    // While `on`, the port calls roomOnLine() from the event loop when the
    // line can take more.
    virtual void watchRoom(bool on) = 0;
    // The line can take more: hands it what waits, and tells outputTaken()
    // once nothing does.
    void roomOnLine();
    // The device went away: the port closes, dropping the output that
    // waited, and raises portLost with `failure` telling what was dropped.
    // Once per opening: a line that fails several ways at once (a pulled
    // adapter) is told lost once.
    void lose(Failure failure);

private:
    Result writeLine(const LineState &asked);
    // Closes the device, the output that waited dropped.
    void closeLine();
    void countSent(QByteArrayView bytes);

    LineSettings m_settings;
    FlowControl m_handshaking = FlowControl::None;
    LineState m_asked;
    Cp932StreamDecoder m_decoder;
    qint64 m_received = 0;
    qint64 m_sent = 0;
    // The bytes waiting to go out, from m_waitingFrom on, and how many of
    // the output since nothing last waited have gone.
    QByteArray m_waiting;
    qsizetype m_waitingFrom = 0;
    qint64 m_sentOfCut = 0;
    bool m_lossTold = false;
};
