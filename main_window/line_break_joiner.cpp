#include "main_window/line_break_joiner.h"

QString LineBreakJoiner::join(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == u'\n' && m_afterCr) {
            m_afterCr = false;
            continue;
        }
        m_afterCr = ch == u'\r';
        if (ch != u'\r' && ch != u'\n') {
            out.append(ch);
            continue;
        }
        if (++m_lines == kLinesPerParagraph) {
            m_lines = 0;
            out.append(u'\n');
        } else {
            out.append(QChar::LineSeparator);
        }
    }
    return out;
}

QString WithCrLf(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (const QChar ch : text) {
        if (ch == u'\n')
            out.append(u'\r');
        out.append(ch);
    }
    return out;
}
