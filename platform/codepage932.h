#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <optional>

// Code page 932 (Shift_JIS), the encoding of every text that crosses the
// serial line or a file. Bytes that are not valid code page 932 decode to
// U+FFFD.

struct Cp932Encoded {
    QByteArray bytes;
    // Each character that code page 932 cannot carry, once, in order of first
    // appearance; empty when the whole text encoded cleanly. Such a character
    // is in `bytes` as "?".
    QString unmappable;
};

Cp932Encoded encodeCp932(QStringView text);
QString decodeCp932(QByteArrayView bytes);

// Decodes a byte stream that arrives in pieces: a character whose bytes are
// split between two pieces comes out whole with the second piece.
class Cp932StreamDecoder
{
public:
    Cp932StreamDecoder();
    QString decode(QByteArrayView chunk);
    void reset();

private:
    // The lead byte of a double-byte character whose second byte has not come yet.
    QByteArray m_pendingLead;
};
