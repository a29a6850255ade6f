#include "main_window/line_break_joiner.h"

#include <cstring>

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
    while (from != end) {
        // The text up to the next break goes over in one copy: every
        // character above CR is none of the breaks.
        const char16_t *run = from;
        while (run != end && (*run > u'\r' || (*run != u'\r' && *run != u'\n')))
            ++run;
        if (run != from) {
            // A call is worth it only for a longer piece.
            if (run - from > 16) {
                std::memcpy(to, from, size_t(run - from) * sizeof(char16_t));
                to += run - from;
            } else {
                for (const char16_t *c = from; c != run; ++c)
                    *to++ = *c;
            }
            m_afterCr = false;
        }
        if (run == end)
            break;
        const bool cr = *run == u'\r';
        from = run + 1;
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
