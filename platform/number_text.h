#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// A whole number as text: a space before a number of 0 or more, "-" before a
// negative one (0 gives " 0", 512 gives " 512").
QString signedNumberText(qint64 n);

// The value of the number at the start of a text: decimal digits with an
// optional fraction and an optional "-" or "+" before them, or hexadecimal
// digits after "&h" (either case), read as an unsigned value. Spaces, tabs, CR
// and LF are skipped wherever they stand; full-width digits (and full-width
// A-F after "&h") read as their ASCII forms.
// Reading stops at the first character that cannot continue the number; a
// text without a number gives 0. A number too large for a double reads as the
// largest finite double, with its sign.
double leadingNumber(QStringView text);
// The same reading, but nullopt for a text without a number: no digit where
// leadingNumber would read one ("", "abc", "-", ".", "&h").
std::optional<double> leadingNumberIfAny(QStringView text);

// The hexadecimal digits at the start of a text, read exactly as leadingNumber
// reads those after "&h" (white space skipped, full-width forms), without the
// rounding of a double: the value's low 64 bits, and whether it has more.
struct HexDigits {
    quint64 low = 0;
    bool wider = false;
};
HexDigits leadingHexDigits(QStringView text);
