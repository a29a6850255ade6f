#pragma once

#include <QString>
#include <QStringView>

// Turns received text into the text area's line breaks: CR LF, a lone CR and
// a lone LF each become one break. A CR at the end of one read is shown as a
// break at once; an LF at the start of the next read then belongs to it.
//
// The area holds its text as paragraphs, and each paragraph costs far more to
// add and to keep than its characters; a long receive of short lines would be
// dominated by that cost. So every break is a line separator (U+2028), which
// reads back as a line break as a paragraph end does, and the area ends its
// paragraphs where they grow long (ReceiveView).
class LineBreakJoiner
{
public:
    QString join(QStringView text);
    // The same, appended to `out`.
    void joinTo(QString &out, QStringView text);
    void reset() { m_afterCr = false; }

private:
    bool m_afterCr = false;
};

// The text area's text as the rest of the program reads it: CR LF at every
// line break.
QString withCrLf(QStringView text);
