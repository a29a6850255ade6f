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

QByteArray textLines(qsizetype size)
{
    const QByteArray line =
        encodeCp932(u"KORVELA 受信テスト 0123456789 ｱｲｳ 日本語の行です ABCDEFGHIJKLMNOPQRSTUVWXYZ abcd\r\n")
            .bytes;
    QByteArray out;
    out.reserve(size + line.size());
    while (out.size() < size)
        out += line;
    out.truncate(size);
    return out;
}
