#pragma once

#include <QString>

// Copies a received dump of comma-separated hexadecimal values and, after every
// sixteenth comma, closes the line with "  :", the low byte of the sixteen
// values' sum in capital hex digits, and CR LF. Every character of the dump is
// kept; a last line of fewer than sixteen values gets no checksum.
QString arrangeHex(const QString &text);
