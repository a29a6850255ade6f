#include "platform/codepage932.h"

#include <QSet>
#include <QStringEncoder>

#include <optional>

// Qt hands "Shift_JIS" to ICU, whose converter follows code page 932 for every
// double-byte character and the half-width katakana, with two differences that
// this file smooths over:
//  - it rotates three control codes (byte 1A is U+001C, 1C is U+007F, 7F is
//    U+001A, both ways); code page 932 keeps all of 00-7F as they are, and an
//    EOF byte from the device must stay an EOF byte;
//  - it decodes a stray single byte as U+001A, which cannot be told from a
//    real control code; here every byte that is not code page 932 becomes
//    U+FFFD, and a lead byte at the very end (which ICU keeps back, waiting
//    for a second byte) does too.
// Text whose bytes are all valid takes ICU's fast path in one call; only text
// with faults is taken apart character by character.

namespace {

constexpr char kCodecName[] = "Shift_JIS";
constexpr char kUnmappedMark = '?';
// ICU's substitute for a character that code page 932 lacks. No character
// encodes to it.
constexpr QByteArrayView kIcuSubstitute("\xFC\xFC", 2);

bool isLeadByte(uchar b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool isTrailByte(uchar b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
bool isHalfWidthKatakana(uchar b) { return b >= 0xA1 && b <= 0xDF; }

// Whether the last byte opens a double-byte character that the bytes do not
// finish. Lead bytes are also valid trail bytes, so only the run of lead bytes
// at the end decides: the byte before that run ends a character, and the run
// pairs up from its start.
bool endsInsideCharacter(QByteArrayView bytes)
{
    qsizetype run = 0;
    for (qsizetype i = bytes.size() - 1; i >= 0 && isLeadByte(uchar(bytes[i])); --i)
        ++run;
    return run % 2 == 1;
}

// Undoes ICU's rotation of the control codes in encoded bytes. These bytes can
// never be the second byte of a double-byte character, so every one of them is
// a single character.
void restoreEncodedControls(QByteArray &bytes)
{
    for (char &b : bytes) {
        switch (b) {
        case 0x7F: b = 0x1A; break;
        case 0x1A: b = 0x1C; break;
        case 0x1C: b = 0x7F; break;
        default: break;
        }
    }
}

void restoreDecodedControls(QString &text)
{
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0x1C: c = QChar(0x1A); break;
        case 0x7F: c = QChar(0x1C); break;
        case 0x1A: c = QChar(0x7F); break;
        default: break;
        }
    }
}

// The careful path for bytes with faults. Runs of well-formed characters go to
// ICU whole (an unassigned double-byte pair comes back as one U+FFFD), and
// every byte between them that cannot start a character is U+FFFD.
QString decodeAroundFaults(QByteArrayView bytes)
{
    QStringDecoder decoder(kCodecName);
    QString out;
    out.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype i = 0;
    auto flushRun = [&] {
        if (i == runStart)
            return;
        QString run = decoder.decode(bytes.sliced(runStart, i - runStart));
        restoreDecodedControls(run);
        out += run;
    };
    while (i < bytes.size()) {
        const uchar b = uchar(bytes[i]);
        if (isLeadByte(b)) {
            if (i + 1 < bytes.size() && isTrailByte(uchar(bytes[i + 1]))) {
                i += 2;
                continue;
            }
        } else if (b < 0x80 || isHalfWidthKatakana(b)) {
            ++i;
            continue;
        }
        flushRun();
        out += QChar(QChar::ReplacementCharacter);
        runStart = ++i;
    }
    flushRun();
    return out;
}

// Decodes bytes that end on a character boundary. `decoder` is kept only while
// it has seen no fault, because its error flag never clears; a fresh one is
// built in place, since a decoder that has been moved never reports an error
// again (its converter still calls back to the object it was moved from).
QString decodeWhole(std::optional<QStringDecoder> &decoder, QByteArrayView bytes)
{
    QString text = decoder->decode(bytes);
    if (!decoder->hasError()) {
        restoreDecodedControls(text);
        return text;
    }
    decoder.emplace(kCodecName);
    return decodeAroundFaults(bytes);
}

bool isUnmappedResult(QByteArrayView encoded) { return encoded.isEmpty() || encoded == kIcuSubstitute; }

// Encodes one piece of text character by character, putting "?" for each
// character that code page 932 lacks and noting it once.
void encodeByCharacter(QStringView text, QStringEncoder &encoder, Cp932Encoded &out,
                       QSet<char32_t> &noted)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            out.bytes += char(c.unicode());
            ++i;
            continue;
        }
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView character = text.sliced(i, pair ? 2 : 1);
        i += character.size();

        // A lone surrogate is no character at all; ICU would swallow one at the end.
        QByteArray encoded;
        if (!c.isSurrogate() || pair)
            encoded = encoder.encode(character);
        if (!isUnmappedResult(encoded)) {
            out.bytes += encoded;
            continue;
        }
        out.bytes += kUnmappedMark;
        const char32_t code = pair ? QChar::surrogateToUcs4(c, text[i - 1]) : c.unicode();
        if (!noted.contains(code)) {
            noted.insert(code);
            out.unmappable += character;
        }
    }
}

// Encodes in one call when ICU reports no fault; a high surrogate at the end
// is checked by hand because ICU keeps it back waiting for its partner.
std::optional<QByteArray> encodeCleanly(QStringView text)
{
    QStringEncoder encoder(kCodecName);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError() || (!text.isEmpty() && text.back().isHighSurrogate()))
        return std::nullopt;
    restoreEncodedControls(bytes);
    return bytes;
}

// Large texts with a few unmappable characters are encoded in pieces, so only
// the pieces that hold them go character by character.
constexpr qsizetype kEncodePiece = 4096;

} // namespace

Cp932Encoded EncodeCp932(QStringView text)
{
    if (auto bytes = encodeCleanly(text))
        return {std::move(*bytes), {}};

    Cp932Encoded out;
    out.bytes.reserve(text.size() * 2);
    QStringEncoder encoder(kCodecName);
    QSet<char32_t> noted;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = std::min(start + kEncodePiece, text.size());
        if (end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
            ++end;
        const QStringView piece = text.sliced(start, end - start);
        if (auto bytes = encodeCleanly(piece))
            out.bytes += *bytes;
        else
            encodeByCharacter(piece, encoder, out, noted);
        start = end;
    }
    return out;
}

QString DecodeCp932(QByteArrayView bytes)
{
    if (endsInsideCharacter(bytes))
        return decodeAroundFaults(bytes);
    std::optional<QStringDecoder> decoder(std::in_place, kCodecName);
    return decodeWhole(decoder, bytes);
}

Cp932StreamDecoder::Cp932StreamDecoder() : m_decoder(std::in_place, kCodecName) {}

QString Cp932StreamDecoder::decode(QByteArrayView chunk)
{
    QByteArray joined;
    QByteArrayView bytes = chunk;
    if (!m_pendingLead.isEmpty()) {
        joined = m_pendingLead;
        joined += chunk;
        bytes = joined;
        m_pendingLead.clear();
    }
    if (endsInsideCharacter(bytes)) {
        m_pendingLead = bytes.last(1).toByteArray();
        bytes.chop(1);
    }
    return decodeWhole(m_decoder, bytes);
}

void Cp932StreamDecoder::reset()
{
    m_pendingLead.clear();
    m_decoder.emplace(kCodecName);
}
