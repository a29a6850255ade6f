#pragma once

#include <QTextBlock>

#include <vector>

class QTextDocument;

// Where a document's continuation paragraphs are (see TextArea), so that a
// place of the document and the place of the text it reads as map to each
// other in the time of a few lookups in the document, whatever it holds.
//
// It keeps the numbers of the paragraphs that continue the one before them,
// in order. Each change the document reports shifts the numbers past the
// changed paragraphs by the paragraphs the change added or took away, and
// only the changed paragraphs are read again. The document does not report
// a change made while it reports another (an edit made inside a handler of
// contentsChange); the owner tells the index of its own such marks, and
// anything else that went unreported, or a count of paragraphs that does not
// match, makes the index read the whole document again rather than answer
// wrong.
class ContinuationIndex
{
public:
    using Predicate = bool (*)(const QTextBlock &);

    ContinuationIndex(const QTextDocument *document, Predicate continues);

    // For as long as one lives, the document's report of a change is being
    // handled: made first thing in the handler of contentsChange, it takes
    // the change in, and the edits the rest of the handler makes are its
    // own (see marked()).
    class Change
    {
    public:
        Change(ContinuationIndex &index, int position, int added);
        ~Change() { --m_index.m_changesHandled; }
        Change(const Change &) = delete;
        Change &operator=(const Change &) = delete;

    private:
        ContinuationIndex &m_index;
    };
    // The document's contentsChanged: an edit has ended.
    void editEnded();
    // The paragraph's mark was just set or cleared.
    void marked(const QTextBlock &block);
    // Whether the paragraph continued when the index last took the document
    // in. Asked in the report of a change before the Change is made, of the
    // paragraph the change starts in: whether it continued before the
    // change, which the document may have taken its mark from.
    bool continuedBefore(const QTextBlock &block) const;

    int textPosition(int documentPosition) const;
    int documentPosition(int textPosition) const;
    int textLength() const;

private:
    void takeIn(int position, int added);
    void readAll() const;
    void ensureCurrent() const;
    // The continuation paragraphs among the first `blocks` paragraphs.
    int continuationsBefore(int blocks) const;

    const QTextDocument *m_document = nullptr;
    Predicate m_continues = nullptr;
    // Block numbers, ascending; the first paragraph is never among them.
    mutable std::vector<int> m_blocks;
    // The document's paragraphs as the numbers were last brought up to date.
    mutable int m_blockCount = 0;
    mutable bool m_stale = false;
    // A change was taken in since the last edit ended.
    bool m_changeSeen = false;
    int m_changesHandled = 0;
};
