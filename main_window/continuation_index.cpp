#include "main_window/continuation_index.h"

#include <QTextDocument>

#include <algorithm>

ContinuationIndex::ContinuationIndex(const QTextDocument *document, Predicate continues)
    : m_document(document), m_continues(continues)
{
    readAll();
}

ContinuationIndex::Change::Change(ContinuationIndex &index, int position, int added) : m_index(index)
{
    ++m_index.m_changesHandled;
    m_index.m_changeSeen = true;
    m_index.takeIn(position, added);
}

void ContinuationIndex::editEnded()
{
    // An edit made while a change is handled ends there too, reported by
    // nothing but this; the handler tells of its own marks.
    if (m_changesHandled > 0)
        return;
    if (!m_changeSeen)
        m_stale = true;
    m_changeSeen = false;
}

void ContinuationIndex::takeIn(int position, int added)
{
    if (m_stale) {
        readAll();
        return;
    }
    // The paragraphs from the one the change starts in to the one its end
    // lies in are read again; the others are as they were, those after the
    // change moved on by the paragraphs it added or took away.
    const int count = m_document->blockCount();
    QTextBlock from = m_document->findBlock(position);
    QTextBlock to = m_document->findBlock(position + added);
    if (!from.isValid())
        from = m_document->lastBlock();
    if (!to.isValid())
        to = m_document->lastBlock();
    const int first = from.blockNumber();
    const int end = to.blockNumber() + 1;
    const int shift = count - m_blockCount;
    const int endBefore = end - shift;
    if (endBefore < first || endBefore > m_blockCount) {
        readAll();
        return;
    }
    std::vector<int> found;
    int number = first;
    for (QTextBlock block = from; number < end; block = block.next(), ++number) {
        if (number > 0 && m_continues(block))
            found.push_back(number);
    }
    const auto low = std::lower_bound(m_blocks.begin(), m_blocks.end(), first);
    const auto high = std::lower_bound(low, m_blocks.end(), endBefore);
    for (auto moved = high; moved != m_blocks.end(); ++moved)
        *moved += shift;
    if (std::size_t(high - low) == found.size()) {
        std::copy(found.begin(), found.end(), low);
    } else {
        const auto at = m_blocks.erase(low, high);
        m_blocks.insert(at, found.begin(), found.end());
    }
    m_blockCount = count;
}

void ContinuationIndex::marked(const QTextBlock &block)
{
    if (m_stale || m_document->blockCount() != m_blockCount) {
        m_stale = true;
        return;
    }
    const int number = block.blockNumber();
    if (number <= 0)
        return;
    const auto at = std::lower_bound(m_blocks.begin(), m_blocks.end(), number);
    const bool listed = at != m_blocks.end() && *at == number;
    if (m_continues(block) && !listed)
        m_blocks.insert(at, number);
    else if (!m_continues(block) && listed)
        m_blocks.erase(at);
}

bool ContinuationIndex::continuedBefore(const QTextBlock &block) const
{
    if (m_stale)
        return m_continues(block);
    return std::binary_search(m_blocks.begin(), m_blocks.end(), block.blockNumber());
}

void ContinuationIndex::readAll() const
{
    m_blocks.clear();
    int number = 0;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next(), ++number) {
        if (number > 0 && m_continues(block))
            m_blocks.push_back(number);
    }
    m_blockCount = number;
    m_stale = false;
}

void ContinuationIndex::ensureCurrent() const
{
    if (m_stale || m_document->blockCount() != m_blockCount)
        readAll();
}

int ContinuationIndex::continuationsBefore(int blocks) const
{
    return int(std::lower_bound(m_blocks.begin(), m_blocks.end(), blocks) - m_blocks.begin());
}

int ContinuationIndex::textPosition(int documentPosition) const
{
    ensureCurrent();
    if (documentPosition <= 0)
        return documentPosition;
    // Every paragraph that starts at the place or before it.
    const QTextBlock block = m_document->findBlock(documentPosition);
    const int through = block.isValid() ? block.blockNumber() + 1 : m_blockCount;
    return documentPosition - continuationsBefore(through);
}

int ContinuationIndex::documentPosition(int textPosition) const
{
    ensureCurrent();
    // The continuations that start before the place: the i-th of them
    // starts at the text position where the paragraph before it ends, its
    // document position less one less the i continuations before it. That
    // grows with i, so a binary search finds the first that does not.
    std::size_t low = 0;
    std::size_t high = m_blocks.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const int start = m_document->findBlockByNumber(m_blocks[middle]).position() - 1 - int(middle);
        if (start < textPosition)
            low = middle + 1;
        else
            high = middle;
    }
    return std::min(textPosition + int(low), m_document->characterCount() - 1);
}

int ContinuationIndex::textLength() const
{
    ensureCurrent();
    return m_document->characterCount() - 1 - int(m_blocks.size());
}
