#include "platform/line_settings.h"

#include <QList>

#include <termios.h>

#include <array>
#include <optional>

namespace {

struct BaudCode {
    int baud;
    speed_t code;
};

// Every rate the system has a speed code for.
constexpr std::array kBauds{
    BaudCode{50, B50},           BaudCode{75, B75},           BaudCode{110, B110},
    BaudCode{134, B134},         BaudCode{150, B150},         BaudCode{200, B200},
    BaudCode{300, B300},         BaudCode{600, B600},         BaudCode{1200, B1200},
    BaudCode{1800, B1800},       BaudCode{2400, B2400},       BaudCode{4800, B4800},
    BaudCode{9600, B9600},       BaudCode{19200, B19200},     BaudCode{38400, B38400},
    BaudCode{57600, B57600},     BaudCode{115200, B115200},   BaudCode{230400, B230400},
    BaudCode{460800, B460800},   BaudCode{500000, B500000},   BaudCode{576000, B576000},
    BaudCode{921600, B921600},   BaudCode{1000000, B1000000}, BaudCode{1152000, B1152000},
    BaudCode{1500000, B1500000}, BaudCode{2000000, B2000000}, BaudCode{2500000, B2500000},
    BaudCode{3000000, B3000000}, BaudCode{3500000, B3500000}, BaudCode{4000000, B4000000},
};

std::optional<speed_t> baudCode(int baud)
{
    for (const BaudCode &b : kBauds) {
        if (b.baud == baud)
            return b.code;
    }
    return std::nullopt;
}

Failure refused(QStringView text, SettingField field, QStringView value = {})
{
    Failure failure{Cause::Refused};
    failure.text = text.toString();
    failure.field = field;
    failure.value = value.toString();
    return failure;
}

} // namespace

ResultOf<LineSettings> parseSettings(QStringView text, const LineSettings &current)
{
    const QList<QStringView> fields = text.split(u',');
    if (fields.size() > 4)
        return refused(text, SettingField::Count);

    LineSettings next = current;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QStringView field = fields[i].trimmed();
        if (field.isEmpty())
            continue;
        bool ok = false;
        switch (i) {
        case 0: {
            // Any whole number of bits per second: whether the line takes
            // it is the line's to say, when it is written.
            const int baud = field.toInt(&ok);
            if (!ok || baud <= 0)
                return refused(text, SettingField::Baud, field);
            next.baud = baud;
            break;
        }
        case 1: {
            const QChar p = field.size() == 1 ? field[0].toUpper() : QChar();
            if (p != u'N' && p != u'E' && p != u'O')
                return refused(text, SettingField::Parity, field);
            next.parity = char(p.unicode());
            break;
        }
        case 2: {
            const int bits = field.toInt(&ok);
            if (!ok || bits < 5 || bits > 8)
                return refused(text, SettingField::DataBits, field);
            next.dataBits = bits;
            break;
        }
        case 3: {
            const int bits = field.toInt(&ok);
            if (!ok || (bits != 1 && bits != 2))
                return refused(text, SettingField::StopBits, field);
            next.stopBits = bits;
            break;
        }
        }
    }
    return next;
}

QString settingsText(const LineSettings &settings)
{
    return QStringLiteral("%1,%2,%3,%4")
        .arg(settings.baud)
        .arg(QChar::fromLatin1(settings.parity))
        .arg(settings.dataBits)
        .arg(settings.stopBits);
}

void applyToTermios(const LineSettings &settings, FlowControl handshaking, termios &tio)
{
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // The input runs at the output's speed: no input speed of its own
    // (CIBAUD), which another program may have left and cfsetispeed keeps.
    tio.c_cflag &= ~CIBAUD;
    if (const std::optional<speed_t> code = baudCode(settings.baud)) {
        cfsetispeed(&tio, *code);
        cfsetospeed(&tio, *code);
    } else {
        tio.c_cflag &= ~CBAUD;
        tio.c_cflag |= tcflag_t(kSpeedInBits);
    }

    tio.c_cflag &= ~CSIZE;
    switch (settings.dataBits) {
    case 5:
        tio.c_cflag |= CS5;
        break;
    case 6:
        tio.c_cflag |= CS6;
        break;
    case 7:
        tio.c_cflag |= CS7;
        break;
    default:
        tio.c_cflag |= CS8;
        break;
    }

    tio.c_cflag &= ~(PARENB | PARODD);
    if (settings.parity == 'E')
        tio.c_cflag |= PARENB;
    else if (settings.parity == 'O')
        tio.c_cflag |= PARENB | PARODD;

    if (settings.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    else
        tio.c_cflag &= ~CSTOPB;

    const bool rtsCts = handshaking == FlowControl::RtsCts || handshaking == FlowControl::RtsCtsXonXoff;
    const bool xonXoff = handshaking == FlowControl::XonXoff || handshaking == FlowControl::RtsCtsXonXoff;
    if (rtsCts)
        tio.c_cflag |= CRTSCTS;
    else
        tio.c_cflag &= ~CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (xonXoff)
        tio.c_iflag |= IXON | IXOFF;
    tio.c_cc[VSTART] = 0x11;
    tio.c_cc[VSTOP] = 0x13;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
}

bool hasSpeedCode(int baud)
{
    return baudCode(baud).has_value();
}

LineState readTermios(const termios &tio, int baud)
{
    LineState state;
    state.settings.baud = baud;
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        state.settings.dataBits = 5;
        break;
    case CS6:
        state.settings.dataBits = 6;
        break;
    case CS7:
        state.settings.dataBits = 7;
        break;
    default:
        state.settings.dataBits = 8;
        break;
    }
    if (!(tio.c_cflag & PARENB))
        state.settings.parity = 'N';
    else
        state.settings.parity = (tio.c_cflag & PARODD) ? 'O' : 'E';
    state.settings.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    const bool rtsCts = tio.c_cflag & CRTSCTS;
    const bool xonXoff = (tio.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF);
    if (rtsCts)
        state.handshaking = xonXoff ? FlowControl::RtsCtsXonXoff : FlowControl::RtsCts;
    else
        state.handshaking = xonXoff ? FlowControl::XonXoff : FlowControl::None;
    return state;
}
