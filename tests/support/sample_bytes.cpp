/*
 * Generates repeatable test data: seeded random bytes, or a unit repeated and cut to size, which
 * textLines() uses with one encoded line.
 */
#include "tests/support/sample_bytes.h"

#include "platform/codepage932.h"

#include <random>

QByteArray randomBytes(qsizetype size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (char &b : out)
        b = char(random() & 0xFF);
    return out;
}

QByteArray repeatedTo(QByteArrayView unit, qsizetype size)
{
    QByteArray out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    // A 20-byte unit for size 45 has grown to 60 here.
    out.truncate(size);
    return out;
}

QByteArray textLines(qsizetype size)
{
    return repeatedTo(
        encodeCp932(u"KORVELA 受信テスト 0123456789 ｱｲｳ 日本語の行です ABCDEFGHIJKLMNOPQRSTUVWXYZ abcd\r\n")
            .bytes,
        size);
}
