#pragma once

#include <QString>
#include <QStringView>

// Turns received text into the text area's line breaks: CR LF, a lone CR and
// a lone LF each become one break. A CR at the end of one read is shown as a
// break at once; an LF at the start of the next read then belongs to it.
//
// The area holds its text as paragraphs, and each paragraph costs far more to
// add than its characters; a long receive of short lines is dominated by that
// cost. So the breaks within a group of lines are line separators (U+2028)
// and only every sixteenth is a paragraph end. Both read back as a line
// break.
class LineBreakJoiner
{
public:
    QString join(QStringView text);
    void reset() { m_afterCr = false; }

private:
    static constexpr int kLinesPerParagraph = 16;

    bool m_afterCr = false;
    int m_lines = 0;
};

// The text area's text as the rest of the program reads it: CR LF at every
// line break.
QString withCrLf(QStringView text);
