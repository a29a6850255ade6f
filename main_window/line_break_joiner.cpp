#include "main_window/line_break_joiner.h"

QString LineBreakJoiner::join(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c != u'\r' && c != u'\n') {
            m_afterCr = false;
            *to++ = c;
            continue;
        }
        if (c == u'\n' && m_afterCr) {
            m_afterCr = false;
            continue;
        }
        m_afterCr = c == u'\r';
        *to++ = QChar::LineSeparator;
    }
    out.truncate(to - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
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
