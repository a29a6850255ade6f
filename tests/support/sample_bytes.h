#pragma once

#include <QByteArray>

// Bytes for tests and benchmarks to send, the same in every run.

// `size` bytes of a fixed pseudo-random sequence: every value a line can
// carry, the same for the same seed.
QByteArray randomBytes(qsizetype size, unsigned seed);

// `unit` over and over, cut where `size` ends.
QByteArray repeatedTo(QByteArrayView unit, qsizetype size);

// `size` bytes of text as a device sends it: lines of 80 bytes of code page
// 932 (ASCII, half-width katakana and kanji) and CR LF, the last one cut
// where `size` ends.
QByteArray textLines(qsizetype size);
