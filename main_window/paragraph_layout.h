#pragma once

#include <QPlainTextDocumentLayout>

// The text area's document layout: the plain text layout, but a paragraph
// that an edit changed within itself is laid out again here.
//
// The plain text layout keeps the width of the document's widest paragraph
// for a horizontal scroll bar; when the paragraph that held it grows
// narrower, as one does under Backspace, it measures every paragraph of the
// document again, and a key at the start of a long received text cost what
// the whole text holds. Lines that wrap at the area's width need no such
// width. So where the area wraps, an edit inside one paragraph lays out that
// paragraph alone, at the width its lines had (every line of the document
// is laid out at the same width: a new width lays the whole document out
// again), and everything else is left to the plain text layout.
class ParagraphLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    explicit ParagraphLayout(QTextDocument *document);

protected:
    void documentChanged(int from, int removed, int added) override;

private:
    void layOut(QTextBlock block, qreal lineWidth);

    // The paragraphs the plain text layout last saw.
    int m_blockCount = 1;
};
