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
// Decoding goes through a table of ICU's answers, made on first use;
// encoding goes to ICU, in one call for text that code page 932 can carry.

namespace {

constexpr char kCodecName[] = "Shift_JIS";
constexpr char kUnmappedMark = '?';
// ICU's substitute for a character that code page 932 lacks. No character
// encodes to it.
constexpr QByteArrayView kIcuSubstitute("\xFC\xFC", 2);

bool isLeadByte(uchar b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool isTrailByte(uchar b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
bool isHalfWidthKatakana(uchar b)
{
    return b >= 0xA1 && b <= 0xDF;
}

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
        case 0x7F:
            b = 0x1A;
            break;
        case 0x1A:
            b = 0x1C;
            break;
        case 0x1C:
            b = 0x7F;
            break;
        default:
            break;
        }
    }
}

void restoreDecodedControls(QString &text)
{
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0x1C:
            c = QChar(0x1A);
            break;
        case 0x7F:
            c = QChar(0x1C);
            break;
        case 0x1A:
            c = QChar(0x7F);
            break;
        default:
            break;
        }
    }
}

// ICU's decoding, taken once: byte by byte it is slow on text with faults,
// since each fault costs a new converter and every run between faults a call.
// Every single byte and every lead byte with a trail byte decodes to exactly
// one UTF-16 unit, whatever stands around it, so a table of them decodes the
// same as ICU does, at a fraction of the cost.
class DecodeTable
{
public:
    DecodeTable()
    {
        for (int b = 0; b < 0x80; ++b)
            m_single[b] = char16_t(b);
        for (int b = 0x80; b < 0x100; ++b)
            m_single[b] = isHalfWidthKatakana(uchar(b)) ? decodeOne(QByteArray(1, char(b))) : kFault;
        for (int lead = 0; lead < 0x100; ++lead) {
            if (isLeadByte(uchar(lead)))
                fillRow(uchar(lead));
        }
    }

    // Decodes bytes that end on a character boundary, or else the lead byte at
    // the end is a fault.
    QString decode(QByteArrayView bytes) const
    {
        QString out(bytes.size(), Qt::Uninitialized);
        char16_t *to = reinterpret_cast<char16_t *>(out.data());
        const uchar *from = reinterpret_cast<const uchar *>(bytes.data());
        const uchar *const end = from + bytes.size();
        while (from != end) {
            const uchar b = *from++;
            if (!isLeadByte(b)) {
                *to++ = m_single[b];
            } else if (from != end && isTrailByte(*from)) {
                *to++ = m_pairs[rowOf(b)][*from++];
            } else {
                *to++ = kFault;
            }
        }
        out.truncate(to - reinterpret_cast<const char16_t *>(out.constData()));
        return out;
    }

private:
    static constexpr char16_t kFault = QChar::ReplacementCharacter;

    // The lead bytes 81-9F and E0-FC, as rows 0-59.
    static constexpr int kRows = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);
    static int rowOf(uchar lead) { return lead < 0xE0 ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1); }

    static char16_t decodeOne(QByteArrayView bytes)
    {
        QStringDecoder decoder(kCodecName);
        QString text = decoder.decode(bytes);
        if (decoder.hasError() || text.size() != 1)
            return kFault;
        restoreDecodedControls(text);
        return text.front().unicode();
    }

    // A whole row in one call when ICU finds no fault in it, which is the
    // rule; a row with unassigned pairs pair by pair.
    void fillRow(uchar lead)
    {
        char16_t *row = m_pairs[rowOf(lead)];
        QByteArray bytes;
        QList<uchar> trails;
        for (int trail = 0; trail < 0x100; ++trail) {
            row[trail] = kFault;
            if (!isTrailByte(uchar(trail)))
                continue;
            bytes += char(lead);
            bytes += char(trail);
            trails.append(uchar(trail));
        }
        QStringDecoder decoder(kCodecName);
        QString text = decoder.decode(bytes);
        restoreDecodedControls(text);
        if (!decoder.hasError() && text.size() == trails.size()) {
            for (qsizetype i = 0; i < trails.size(); ++i)
                row[trails[i]] = text[i].unicode();
            return;
        }
        for (const uchar trail : trails) {
            const char pair[] = {char(lead), char(trail)};
            row[trail] = decodeOne(QByteArrayView(pair, 2));
        }
    }

    char16_t m_single[0x100];
    char16_t m_pairs[kRows][0x100];
};

const DecodeTable &decodeTable()
{
    static const DecodeTable table;
    return table;
}

bool isUnmappedResult(QByteArrayView encoded)
{
    return encoded.isEmpty() || encoded == kIcuSubstitute;
}

// Encodes one piece of text character by character, putting "?" for each
// character that code page 932 lacks and noting it once.
void encodeByCharacter(QStringView text, QStringEncoder &encoder, Cp932Encoded &out, QSet<char32_t> &noted)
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

Cp932Encoded encodeCp932(QStringView text)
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

QString decodeCp932(QByteArrayView bytes)
{
    return decodeTable().decode(bytes);
}

Cp932StreamDecoder::Cp932StreamDecoder() = default;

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
    return decodeTable().decode(bytes);
}

void Cp932StreamDecoder::reset()
{
    m_pendingLead.clear();
}
