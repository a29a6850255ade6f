#pragma once

#include "platform/result.h"

#include <QString>
#include <QStringView>

struct termios;

// The line's parameters, parsed from and printed to the "9600,N,8,1" text
// (baud, parity, data bits, stop bits) in this one place.
struct LineSettings {
    int baud = 9600;   // bits per second: any whole number, whether or not it has a speed code
    char parity = 'N'; // 'N', 'E' or 'O'
    int dataBits = 8;  // 5 to 8
    int stopBits = 1;  // 1 or 2

    friend bool operator==(const LineSettings &, const LineSettings &) = default;
};

// Flow control, in the order of the flow codes 0 to 3.
enum class FlowControl { None, XonXoff, RtsCts, RtsCtsXonXoff };

// What a line runs as: its settings and its flow control.
struct LineState {
    LineSettings settings;
    FlowControl handshaking = FlowControl::None;

    friend bool operator==(const LineState &, const LineState &) = default;
};

// Parses "baud,parity,data,stop". A field left empty keeps the value it has
// in `current`. A text that cannot be a setting is Refused, naming the text,
// the field that cannot be and that field's text. The baud is any whole
// number above 0: whether a line runs at it, the line says when written.
ResultOf<LineSettings> parseSettings(QStringView text, const LineSettings &current);

QString settingsText(const LineSettings &settings);

// The speed code BOTHER of Linux (asm/termbits.h, which cannot be included
// beside <termios.h>): the line runs at the number of bits per second that
// goes with its termios in the kernel's termios2 (terminal_io.h).
inline constexpr unsigned kSpeedInBits = 0010000;

// Whether the system has a speed code (B300, B115200, ...) for the rate.
bool hasSpeedCode(int baud);

// Puts the settings and the flow control into a termios structure: raw
// input and output, the speed, character size, parity, stop bits, and
// CRTSCTS / IXON|IXOFF for the flow codes. IXANY is never set: after XOFF
// only XON restarts output. A rate without a speed code of its own (31250,
// 250000) is marked kSpeedInBits: the rate itself goes with the write
// (writeTerminal).
void applyToTermios(const LineSettings &settings, FlowControl handshaking, termios &tio);

// Reads back what a line's termios runs as, at `baud` bits per second: the
// rate the line reports beside its termios (readTerminal), which a speed
// code alone cannot tell for a rate without one. XON/XOFF needs both IXON
// and IXOFF.
LineState readTermios(const termios &tio, int baud);
