#include "main_window/line_break_joiner.h"

#include <algorithm>
#include <cstring>

QString LineBreakJoiner::join(QStringView text)
{
    QString out;
    joinTo(out, text);
    return out;
}

void LineBreakJoiner::joinTo(QString &out, QStringView text)
{
    // Growing by the whole text at once keeps the growth of a long queue
    // geometric; what the breaks took is given back at the end.
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *to = begin + start;
    // The text between breaks goes over in one copy each. The next CR and
    // the next LF are each looked for once, from where the last was found,
    // so a text of one kind of break is not searched to its end for the
    // other at every line.
    constexpr qsizetype kNotLooked = -2;
    qsizetype nextCr = kNotLooked;
    qsizetype nextLf = kNotLooked;
    qsizetype at = 0;
    while (at < text.size()) {
        if (nextCr != -1 && nextCr < at)
            nextCr = text.indexOf(u'\r', at);
        if (nextLf != -1 && nextLf < at)
            nextLf = text.indexOf(u'\n', at);
        qsizetype next = text.size();
        if (nextCr >= 0)
            next = std::min(next, nextCr);
        if (nextLf >= 0)
            next = std::min(next, nextLf);
        if (next > at) {
            std::memcpy(to, text.utf16() + at, size_t(next - at) * sizeof(char16_t));
            to += next - at;
            m_afterCr = false;
        }
        if (next == text.size())
            break;
        const bool cr = text[next] == u'\r';
        at = next + 1;
        if (!cr && m_afterCr) {
            m_afterCr = false;
            continue;
        }
        m_afterCr = cr;
        *to++ = QChar::LineSeparator;
    }
    out.truncate(to - begin);
}

QString withCrLf(QStringView text)
{
    QString out(text.size() + text.count(u'\n'), Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    for (const QChar ch : text) {
        if (ch == u'\n')
            *to++ = u'\r';
        *to++ = ch.unicode();
    }
    return out;
}
