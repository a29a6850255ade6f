#include "main_window/line_break_joiner.h"

QString LineBreakJoiner::join(QStringView text)
{
    // Exactly as long as the text: a whole loaded file is joined at once.
    QString out;
    out.reserve(text.size());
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
    const char16_t *from = text.utf16();
    const char16_t *const end = from + text.size();
    // Kept in a local for the loop: the compiler cannot keep the member in
    // a register while characters are written through a pointer.
    bool afterCr = m_afterCr;
    while (from != end) {
        const char16_t c = *from++;
        // Every character above CR is none of the breaks.
        if (c > u'\r' || (c != u'\r' && c != u'\n')) {
            *to++ = c;
            afterCr = false;
            continue;
        }
        if (c == u'\n' && afterCr) {
            afterCr = false;
            continue;
        }
        afterCr = c == u'\r';
        *to++ = QChar::LineSeparator;
    }
    m_afterCr = afterCr;
    out.truncate(to - begin);
}

QString withCrLf(QStringView text)
{
    // One extra place per LF fills the buffer exactly: "a\nb" goes from 3 to 4.
    QString out(text.size() + text.count(u'\n'), Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    for (const QChar ch : text) {
        if (ch == u'\n')
            *to++ = u'\r';
        *to++ = ch.unicode();
    }
    return out;
}
