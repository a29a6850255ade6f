#pragma once

#include <QString>
#include <QStringView>

// Turns received text into the text area's line breaks: CR LF, a lone CR and
// a lone LF each become one "\n". A CR at the end of one read is shown as a
// break at once; an LF at the start of the next read then belongs to it.
class LineBreakJoiner
{
public:
    QString join(QStringView text);
    void reset() { m_afterCr = false; }

private:
    bool m_afterCr = false;
};

// The text area's text as the rest of the program reads it: CR LF at every
// line break.
QString WithCrLf(QStringView text);
