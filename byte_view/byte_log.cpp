#include "byte_view/byte_log.h"

#include "platform/codepage932.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace {

// 27 bits hold a whole day, 86,400,000 ms being less than 2^27 = 134,217,728. One bit for the
// direction and four for the length fill the word.
constexpr int kTimeBits = 27;
constexpr quint32 kTimeMask = (quint32(1) << kTimeBits) - 1;
constexpr int kDirectionShift = kTimeBits;
constexpr int kLengthShift = kTimeBits + 1;

int msOfDay(quint32 word)
{
    return int(word & kTimeMask);
}
ByteDirection directionOf(quint32 word)
{
    return (word >> kDirectionShift) & 1 ? ByteDirection::Sent : ByteDirection::Received;
}
int lengthOf(quint32 word)
{
    return int(word >> kLengthShift) + 1;
}
// The length is stored less one, so four bits cover 1 to 16 and a row can't be empty. Sent, 16
// bytes, at 1000 ms gives 0xF80003E8.
quint32 wordOf(int ms, ByteDirection direction, int length)
{
    return (quint32(ms) & kTimeMask) | (quint32(direction == ByteDirection::Sent) << kDirectionShift) |
        (quint32(length - 1) << kLengthShift);
}

bool isLead(uchar b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool isTrail(uchar b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}
bool isPrintable(uchar b)
{
    return b >= 0x20 && b <= 0x7E;
}

// A pair as one character, or ".." where code page 932 has none for it.
QString pairText(char lead, char trail)
{
    const char pair[2] = {lead, trail};
    const QString text = decodeCp932(QByteArrayView(pair, 2));
    // Callers rely on getting either one printable character or exactly two dots.
    if (text.size() == 1 && text[0] != QChar::ReplacementCharacter && text[0].isPrint())
        return text;
    return QStringLiteral("..");
}

} // namespace

// The bound is at least one full row, so trimming never has to drop the newest row.
ByteLog::ByteLog(Clock &clock, WallTime wallTime, qint64 bound, QObject *parent)
    : QObject(parent), m_clock(clock), m_wallTime(std::move(wallTime)),
      m_bound(std::max<qint64>(bound, kRowBytes))
{ }

ByteLog::~ByteLog() = default;

void ByteLog::append(ByteDirection direction, QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const int d = index(direction);
    const Clock::Duration now = m_clock.now();
    const bool quietBefore = !m_lastAt || now - *m_lastAt > kQuiet;
    m_lastAt = now;

    // Whether the byte at `at` follows the first byte of a pair. Any byte
    // that cannot begin a pair ends one, and each first byte in a row of
    // them flips the answer (each can also be a second byte): so only the
    // first bytes just before `at` are looked at, back to the last place
    // asked about.
    const char *data = bytes.data();
    qsizetype knownAt = 0;
    bool knownLead = m_pendingLead[d];
    auto leadBefore = [&](qsizetype at) {
        qsizetype from = at;
        while (from > knownAt && isLead(uchar(data[from - 1])))
            --from;
        const bool lead = (from > knownAt ? false : knownLead) != (((at - from) & 1) != 0);
        knownAt = at;
        knownLead = lead;
        return lead;
    };

    qsizetype at = 0;
    const quint32 last = m_firstRow == endRow() ? 0 : wordAt(endRow() - 1 - m_groupsFirstRow);
    const bool fresh = quietBefore || m_firstRow == endRow() || directionOf(last) != direction ||
        lengthOf(last) == kRowBytes;
    if (!fresh) {
        // The bytes first fill the row the last bytes of this direction
        // began: a row that is not full has a word of its own, the last.
        const int length = lengthOf(last);
        const int take = int(std::min<qsizetype>(kRowBytes - length, bytes.size()));
        m_rows.back() = wordOf(msOfDay(last), direction, length + take);
        at = take;
    }
    if (at < bytes.size()) {
        const qint64 firstRow = endRow();
        addRows(direction, m_wallTime().msecsSinceStartOfDay(), at, bytes.size() - at);
        // A row whose first byte is the second byte of a pair begun before it.
        for (qint64 row = firstRow; at < bytes.size(); at += kRowBytes, ++row) {
            if (isTrail(uchar(data[at])) && leadBefore(at))
                markContinuesPair(row);
        }
    }
    m_pendingLead[d] = leadBefore(bytes.size());
    // The bytes go in in one copy, and are counted once.
    store(data, bytes.size());
    m_totals[d] += bytes.size();
    keepWithinBound();
    emit appended();
}

void ByteLog::addRows(ByteDirection direction, int ms, qsizetype from, qsizetype count)
{
    // Rows of 16 bytes from `from` on in this append, the last one of what
    // is left; each 64th row starts a group, which knows where it starts
    // among the bytes held and in each direction, though the bytes are not
    // stored or counted yet. A group this append fills with full rows keeps
    // one word for them.
    const qint64 first = endRow();
    const qint64 end = first + (count + kRowBytes - 1) / kRowBytes;
    const quint32 full = wordOf(ms, direction, kRowBytes);
    const quint32 last = wordOf(ms, direction, int(count - (end - 1 - first) * kRowBytes));
    const int d = index(direction);
    for (qint64 number = first; number < end;) {
        const qint64 inGroup = (number - m_groupsFirstRow) % kGroupRows;
        if (inGroup == 0) {
            const qint64 before = from + (number - first) * kRowBytes;
            Group group;
            group.start = m_end + before;
            group.offsets = m_totals;
            group.offsets[d] += before;
            group.rowsAt = m_rowsFront + qint64(m_rows.size());
            m_groups.push_back(group);
        }
        const qint64 groupEnd = number - inGroup + kGroupRows;
        if (inGroup == 0 && (groupEnd < end || (groupEnd == end && last == full))) {
            m_groups.back().shared = true;
            m_groups.back().sharedWord = full;
            number = groupEnd;
            continue;
        }
        const qint64 upTo = std::min(groupEnd, end);
        m_rows.insert(m_rows.end(), size_t(upTo - number), full);
        if (upTo == end)
            m_rows.back() = last;
        number = upTo;
    }
    m_endRow = end;
}

void ByteLog::markContinuesPair(qint64 number)
{
    const qint64 physical = number - m_groupsFirstRow;
    m_groups[size_t(physical / kGroupRows)].continuesPair |= quint64(1) << (physical % kGroupRows);
}

quint32 ByteLog::wordAt(qint64 physical) const
{
    const Group &group = m_groups[size_t(physical / kGroupRows)];
    if (group.shared)
        return group.sharedWord;
    return m_rows[size_t(group.rowsAt - m_rowsFront + physical % kGroupRows)];
}

void ByteLog::store(const char *bytes, qint64 count)
{
    while (count > 0) {
        const qint64 within = (m_end - m_blocksStart) % kBlockBytes;
        // Also true with no blocks at all, so the first byte gets its block here.
        if (m_end - m_blocksStart == qint64(m_blocks.size()) * kBlockBytes)
            m_blocks.push_back(std::make_unique<char[]>(kBlockBytes));
        const qint64 take = std::min(count, kBlockBytes - within);
        std::memcpy(m_blocks.back().get() + within, bytes, size_t(take));
        bytes += take;
        count -= take;
        m_end += take;
    }
}

void ByteLog::copyOut(qint64 start, char *to, qint64 count) const
{
    while (count > 0) {
        const qint64 from = start - m_blocksStart;
        const qint64 within = from % kBlockBytes;
        const qint64 take = std::min(count, kBlockBytes - within);
        std::memcpy(to, m_blocks[size_t(from / kBlockBytes)].get() + within, size_t(take));
        to += take;
        start += take;
        count -= take;
    }
}

char ByteLog::byteAt(qint64 at) const
{
    char b = 0;
    copyOut(at, &b, 1);
    return b;
}

void ByteLog::keepWithinBound()
{
    while (heldBytes() > m_bound) {
        const qint64 physical = m_firstRow - m_groupsFirstRow;
        const Group &group = m_groups[size_t(physical / kGroupRows)];
        // A group of full rows goes at once where its last row would go too.
        constexpr qint64 kGroupBytes = kGroupRows * kRowBytes;
        if (group.shared && physical % kGroupRows == 0 && heldBytes() - (kGroupBytes - kRowBytes) > m_bound) {
            m_firstStart += kGroupBytes;
            m_forgotten += kGroupBytes;
            m_firstRow += kGroupRows;
            continue;
        }
        const int length = lengthOf(wordAt(physical));
        m_firstStart += length;
        m_forgotten += length;
        ++m_firstRow;
    }
    while (m_firstRow - m_groupsFirstRow >= kGroupRows) {
        if (!m_groups.front().shared) {
            m_rows.erase(m_rows.begin(), m_rows.begin() + kGroupRows);
            m_rowsFront += kGroupRows;
        }
        m_groups.pop_front();
        m_groupsFirstRow += kGroupRows;
    }
    while (m_firstStart - m_blocksStart >= kBlockBytes) {
        m_blocks.pop_front();
        m_blocksStart += kBlockBytes;
    }
}

void ByteLog::clear()
{
    m_groupsFirstRow = endRow();
    m_firstRow = m_groupsFirstRow;
    m_rows.clear();
    m_rowsFront = 0;
    m_groups.clear();
    m_blocks.clear();
    m_blocksStart = m_end;
    m_firstStart = m_end;
    m_forgotten = 0;
    // The next byte starts a row of its own.
    m_lastAt.reset();
}

ByteRow ByteLog::row(qint64 number) const
{
    ByteRow row;
    if (number < m_firstRow || number >= endRow())
        return row;
    const qint64 physical = number - m_groupsFirstRow;
    const Group &group = m_groups[size_t(physical / kGroupRows)];
    const quint32 word = wordAt(physical);
    row.direction = directionOf(word);
    row.time = QTime::fromMSecsSinceStartOfDay(msOfDay(word));
    qint64 start = group.start;
    std::array<qint64, 2> offsets = group.offsets;
    if (group.shared) {
        start += (physical % kGroupRows) * kRowBytes;
        offsets[index(row.direction)] += (physical % kGroupRows) * kRowBytes;
    } else {
        for (qint64 i = physical - physical % kGroupRows; i < physical; ++i) {
            const quint32 earlier = wordAt(i);
            start += lengthOf(earlier);
            offsets[index(directionOf(earlier))] += lengthOf(earlier);
        }
    }
    row.offset = offsets[index(row.direction)];
    row.continuesPair = (group.continuesPair >> (physical % kGroupRows)) & 1;
    const int length = lengthOf(word);
    row.bytes.resize(length);
    copyOut(start, row.bytes.data(), length);

    if (number + 1 < endRow()) {
        const qint64 next = physical + 1;
        const quint32 nextWord = wordAt(next);
        const bool nextContinues =
            (m_groups[size_t(next / kGroupRows)].continuesPair >> (next % kGroupRows)) & 1;
        if (nextContinues && directionOf(nextWord) == row.direction)
            row.pairEnd = byteAt(start + length);
    }
    return row;
}

QString byteRowTimeText(const ByteRow &row)
{
    return row.time.toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString byteDirectionText(ByteDirection direction)
{
    return direction == ByteDirection::Received
        ? QCoreApplication::translate("ByteLog", "受", "direction: received")
        : QCoreApplication::translate("ByteLog", "送", "direction: sent");
}

QString byteRowHexText(const ByteRow &row, int group)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(row.bytes.size() * 3);
    for (qsizetype i = 0; i < row.bytes.size(); ++i) {
        const char c = row.bytes[i];
        if (i > 0 && i % group == 0)
            text += u' ';
        text += QLatin1Char(digits[uchar(c) >> 4]);
        text += QLatin1Char(digits[uchar(c) & 0xF]);
    }
    return text;
}

QString byteRowPlainText(const ByteRow &row)
{
    const QByteArray &bytes = row.bytes;
    QString text;
    qsizetype i = 0;
    // The first byte belongs to a character begun in an earlier row, so it gets a dot and isn't
    // read as a lead or a letter.
    if (row.continuesPair) {
        text += u'.';
        i = 1;
    }
    while (i < bytes.size()) {
        const uchar b = uchar(bytes[i]);
        if (isLead(b)) {
            if (i + 1 < bytes.size() && isTrail(uchar(bytes[i + 1]))) {
                text += pairText(bytes[i], bytes[i + 1]);
                i += 2;
                continue;
            }
            if (i + 1 == bytes.size() && row.pairEnd) {
                text += pairText(bytes[i], *row.pairEnd);
                // The pair's second byte is shown in the next row's place.
                if (text.endsWith(QStringLiteral("..")))
                    text.chop(1);
                ++i;
                continue;
            }
        }
        // A lead byte without a trail ends up here as a dot, and the byte after it is then judged
        // by itself: 0x81 0x20 gives a dot and a space.
        text += isPrintable(b) ? QChar(b) : QChar(u'.');
        ++i;
    }
    return text;
}

QString byteRowLine(const ByteRow &row)
{
    // Tabs can separate the columns because a tab among the bytes is shown as a dot.
    return byteRowTimeText(row) + u'\t' + byteDirectionText(row.direction) + u'\t' +
        QString::number(row.offset) + u'\t' + byteRowHexText(row) + u'\t' + byteRowPlainText(row);
}
