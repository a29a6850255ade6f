#pragma once

#include "platform/clock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QTime>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

enum class ByteDirection : quint8 { Received, Sent };

// One row of the log, made when it is looked at.
struct ByteRow {
    QTime time;
    ByteDirection direction = ByteDirection::Received;
    // Where the row's first byte stands among all the bytes of its direction.
    qint64 offset = 0;
    QByteArray bytes;
    // The first byte is the second byte of a code page 932 pair whose first
    // byte ends an earlier row of the same direction.
    bool continuesPair = false;
    // The second byte of the pair that ends this row, when the next row
    // begins with it.
    std::optional<char> pairEnd;
};

// Every byte that crossed the line since the start, both ways, in rows of at
// most 16 bytes: a row holds the bytes of one direction that came with no
// more than 100 ms of quiet between them. It keeps the last `bound` bytes and
// forgets the oldest rows beyond them.
//
// The bytes lie in large blocks and each row is one packed word (its time of
// day, direction and length), with a small record of where every 64th row
// starts; 64 rows alike, as a busy line brings them, share one word: about
// 1.05 bytes held per byte of a busy line, 1.3 of a slow one. A row's bytes and
// place are found again when it is looked at.
class ByteLog : public QObject
{
    Q_OBJECT

public:
    using WallTime = std::function<QTime()>;

    static constexpr qint64 kDefaultBound = qint64(64) << 20;
    static constexpr int kRowBytes = 16;
    static constexpr std::chrono::milliseconds kQuiet{100};

    // `clock` measures the quiet between bytes; `wallTime` gives the local
    // time of day a row is stamped with.
    explicit ByteLog(Clock &clock, WallTime wallTime = &QTime::currentTime, qint64 bound = kDefaultBound,
                     QObject *parent = nullptr);
    ~ByteLog() override;

    // Bytes that crossed the line now, in one direction.
    void append(ByteDirection direction, QByteArrayView bytes);

    // Forgets every row held. The offsets go on from where they were.
    void clear();

    // The rows held are numbered on from the start of the run (a row keeps
    // its number when older ones are forgotten): firstRow() to endRow() - 1.
    qint64 firstRow() const { return m_firstRow; }
    qint64 endRow() const { return m_endRow; }
    qint64 rowCount() const { return endRow() - m_firstRow; }
    // A row held, by its number.
    ByteRow row(qint64 number) const;

    qint64 bound() const { return m_bound; }
    qint64 heldBytes() const { return m_end - m_firstStart; }
    // Bytes forgotten to keep within the bound since the start or the last
    // clear().
    qint64 forgottenBytes() const { return m_forgotten; }
    // Every byte of one direction since the start.
    qint64 totalBytes(ByteDirection direction) const { return m_totals[index(direction)]; }

signals:
    // Bytes were appended (and older rows may have been forgotten).
    void appended();

private:
    // Where every 64th row starts: its first byte among all bytes held since
    // the start, the offsets of both directions there, and which of its
    // rows continue a pair. A group of 64 full rows of one time and one
    // direction, as a busy line brings them in one read, keeps the word
    // they share; any other keeps a word per row in m_rows, from rowsAt on.
    struct Group {
        qint64 start = 0;
        std::array<qint64, 2> offsets{};
        quint64 continuesPair = 0;
        qint64 rowsAt = 0;
        quint32 sharedWord = 0;
        bool shared = false;
    };
    static constexpr int kGroupRows = 64;
    static constexpr qint64 kBlockBytes = 64 << 10;

    static int index(ByteDirection d) { return d == ByteDirection::Received ? 0 : 1; }
    // The rows of `count` bytes of an append from its byte `from` on, before
    // the append is stored.
    void addRows(ByteDirection direction, int msOfDay, qsizetype from, qsizetype count);
    void markContinuesPair(qint64 number);
    // The word of a row by its place from m_groupsFirstRow on.
    quint32 wordAt(qint64 physical) const;
    void store(const char *bytes, qint64 count);
    void copyOut(qint64 start, char *to, qint64 count) const;
    char byteAt(qint64 at) const;
    void keepWithinBound();

    Clock &m_clock;
    WallTime m_wallTime;
    qint64 m_bound = kDefaultBound;

    // A word per row of the groups that keep one: the time of day in
    // milliseconds (27 bits), the direction (1 bit) and the length less one
    // (4 bits). m_rowsFront counts the words that went from its front.
    std::deque<quint32> m_rows;
    qint64 m_rowsFront = 0;
    std::deque<Group> m_groups;
    // The number of the first row of m_groups.front(); rows before
    // m_firstRow are forgotten, but stay until their group goes.
    qint64 m_groupsFirstRow = 0;
    qint64 m_firstRow = 0;
    qint64 m_endRow = 0;

    std::deque<std::unique_ptr<char[]>> m_blocks;
    // The byte number of m_blocks.front()[0].
    qint64 m_blocksStart = 0;
    // The number of the next byte, and of the first byte held.
    qint64 m_end = 0;
    qint64 m_firstStart = 0;

    std::array<qint64, 2> m_totals{};
    // Whether the last byte of each direction began a pair.
    std::array<bool, 2> m_pendingLead{};
    std::optional<Clock::Duration> m_lastAt;
    qint64 m_forgotten = 0;
};

// The texts of a row's columns.
QString byteRowTimeText(const ByteRow &row);
QString byteDirectionText(ByteDirection direction);
// Each byte in two hexadecimal digits, a space between groups of `group`
// bytes: "41 42 43 00 FF", or in groups of four "41424300 FF".
QString byteRowHexText(const ByteRow &row, int group = 1);
// Printable ASCII and code page 932 pairs, every other byte as ".". A pair
// split between this row and the next is shown whole here; its second byte's
// place in the next row shows as ".".
QString byteRowPlainText(const ByteRow &row);
// The row's columns separated by tabs, as copied.
QString byteRowLine(const ByteRow &row);
