/*
 * Sorts each document change: one that stays inside a single wrapped paragraph lays out that
 * paragraph alone, any other goes to QPlainTextDocumentLayout. The short path takes its width from
 * the paragraph's first line, so the paragraph must have been laid out before. The stored block
 * count reveals paragraphs split or joined since.
 */
#include "main_window/paragraph_layout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

ParagraphLayout::ParagraphLayout(QTextDocument *document) : QPlainTextDocumentLayout(document)
{
    m_blockCount = document->blockCount();
}

void ParagraphLayout::documentChanged(int from, int removed, int added)
{
    QTextDocument *doc = document();
    const QTextBlock block = doc->findBlock(from);
    // Typing one character at 10 gives 10 + 0 + 1 - 1 = 10; the lower bound keeps an empty change
    // at 0 from asking for -1.
    const QTextBlock last = doc->findBlock(std::max(0, from + removed + added - 1));
    QTextLayout *layout = block.isValid() ? block.layout() : nullptr;
    const bool wraps = doc->defaultTextOption().wrapMode() != QTextOption::NoWrap;
    // A new font, margin or text option reports the whole document, the
    // paragraph end after the last paragraph too, which no edit adds.
    const bool edit = added < doc->characterCount();
    if (!wraps || !edit || block != last || doc->blockCount() != m_blockCount || !layout ||
        layout->lineCount() == 0) {
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
        m_blockCount = doc->blockCount();
        return;
    }
    // Read before layOut(), which discards the old lines.
    const qreal heightBefore = blockBoundingRect(block).height();
    layOut(block, layout->lineAt(0).width());
    // With the height unchanged nothing below moves, so repainting this paragraph is enough.
    if (blockBoundingRect(block).height() == heightBefore)
        emit updateBlock(block);
    else
        emit update(QRectF(0, -doc->documentMargin(), 1e9, 1e9));
}

void ParagraphLayout::layOut(QTextBlock block, qreal lineWidth)
{
    QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    QTextLayout *layout = block.layout();
    layout->setTextOption(doc->defaultTextOption());
    qreal height = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        // Negative leading draws the next line up, rounded towards zero: -1.5 takes off 1.
        if (line.leading() < 0)
            height += std::ceil(line.leading());
    }
    layout->endLayout();
    const int linesBefore = doc->lineCount();
    // A hidden paragraph counts no lines, which changes the document's total.
    block.setLineCount(block.isVisible() ? layout->lineCount() : 0);
    if (doc->lineCount() != linesBefore)
        emit documentSizeChanged(documentSize());
}
