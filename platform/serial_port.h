#pragma once

#include "platform/codepage932.h"
#include "platform/line_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

// The serial control the main window holds for the whole run. The property
// logic (settings text, flow codes, input mode, decoding) lives here; a
// concrete port supplies the device underneath.
class SerialPort : public QObject
{
    Q_OBJECT

public:
    explicit SerialPort(QObject *parent = nullptr);

    // PortOpen. Opening applies the current settings and flow control.
    bool setPortOpen(bool open);
    bool portOpen() const { return isDeviceOpen(); }
    virtual QString deviceName() const = 0;

    // The settings text ("baud,parity,data,stop", an empty field keeps the
    // line's value) and the flow code 0 to 3 together, in one write to the
    // line. A text or code that cannot be a setting is refused with a reason
    // and the line stays as it was; so it does when the write itself fails
    // (the device gone, an I/O error), with the system's reason.
    // A line may take the write and keep values of its own (a pseudo-terminal
    // and some USB adapters run 8 bits without parity only): that is no
    // failure. settings() and handshaking() then say what the line runs as,
    // and askedLine() what was asked.
    bool setLine(QStringView settingsText, int handshaking);
    // What the last accepted setLine() (or the opening) asked for.
    LineState askedLine() const { return m_asked; }
    LineState line() const { return {m_settings, m_handshaking}; }

    // Settings alone, the flow code kept; the line is reconfigured at once.
    bool setSettings(QStringView text) { return setLine(text, m_handshaking); }
    QString settings() const { return settingsText(m_settings); }

    // Handshaking 0 to 3 alone, the settings kept; anything else is refused.
    bool setHandshaking(int code) { return setLine(QStringView(), code); }
    int handshaking() const { return m_handshaking; }

    // InputMode: 0 text, 1 binary.
    void setInputMode(int mode) { m_inputMode = mode == 0 ? 0 : 1; }
    int inputMode() const { return m_inputMode; }

    // Input: everything received and not yet taken; text mode decodes it as
    // code page 932, keeping a character split between two reads.
    QString inputText();
    QByteArray inputBytes();
    // Starts the text decoding afresh: a lead byte held back for the next read
    // is dropped, so it cannot join bytes that come after the text area was
    // cleared or the input mode changed.
    void restartDecoder() { m_decoder.reset(); }

    // Output: handed to the operating system before these return (waiting,
    // with the event pump running, while the line cannot take more). False
    // when the port is closed or fails on the way; errorString() says why.
    bool outputText(QStringView text);
    bool output(QByteArrayView bytes);

    // The reason of the last failure.
    QString errorString() const { return m_error; }
    // What the operator is told when a command needs the port while it is closed.
    QString closedText() const;
    // What the operator is told when the line is lost for `reason`.
    QString lostText(const QString &reason) const;

    // An upload tells the operator of a loss of the line itself, together
    // with what it sent, in one message: while it holds the loss message,
    // portLost's handlers say nothing. Ending the hold gives the reason of a
    // loss that came during it.
    void holdLossMessage();
    std::optional<QString> endLossMessageHold();
    bool lossMessageHeld() const { return m_lossMessageHeld; }

signals:
    // Received characters are waiting.
    void inputWaiting();
    // The device went away while open (an adapter pulled, the far end
    // closed). Raised once per loss; the port is closed by then.
    void portLost(const QString &reason);

protected:
    virtual bool openDevice(QString *error) = 0;
    virtual void closeDevice() = 0;
    virtual bool isDeviceOpen() const = 0;
    // Writes the settings and the flow control to the line in one go and reads
    // back what it runs as into `runs`. False only when the line could not be
    // written or read back; `error` says why.
    virtual bool applyLine(const LineSettings &settings, int handshaking, LineState *runs,
                           QString *error) = 0;
    virtual QByteArray takeInput() = 0;
    virtual bool writeAll(QByteArrayView bytes, QString *error) = 0;

    void setError(const QString &error) { m_error = error; }

private:
    bool writeLine(const LineState &asked);

    LineSettings m_settings;
    int m_handshaking = HandshakeNone;
    LineState m_asked;
    int m_inputMode = 0;
    Cp932StreamDecoder m_decoder;
    QString m_error;
    bool m_writing = false;
    bool m_lossMessageHeld = false;
    std::optional<QString> m_heldLoss;
};
