#include "main_window/receive_view.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <chrono>

namespace {

// Received text waits to be inserted with what follows it: each insertion
// and the drawing after it cost far more than their characters, and a fast
// line delivers a few kilobytes per read. Text goes in once the line has
// been quiet for kQuietTime, so the end of a burst shows at once, and at the
// latest kBatchDelay after it arrived, while the line keeps delivering.
// A slow line is quiet between most of its bytes; a quiet line's text goes
// in no sooner than kLeastInterval after the last insertion began, so that
// it does not cost a drawing of the area per byte.
constexpr std::chrono::milliseconds kBatchDelay{15};
constexpr std::chrono::milliseconds kQuietTime{2};
constexpr std::chrono::milliseconds kLeastInterval{6};
// How long one slice of insertion may take. After each slice the area lays
// out and draws what shows, which costs about the same whatever the slice
// brought (a few milliseconds for a screen of mixed scripts), so slices are
// as long as the window can spare.
constexpr std::chrono::milliseconds kSliceTime{12};

// Set on a paragraph that continues the line of the paragraph before it.
// A block format follows the first paragraph when two are joined, so the
// mark stays right when the operator deletes across a paragraph end.
constexpr int kContinues = QTextFormat::UserProperty + 1;

QTextBlockFormat continuationFormat()
{
    QTextBlockFormat format;
    format.setProperty(kContinues, true);
    return format;
}

bool continues(const QTextBlock &block)
{
    return block.blockFormat().boolProperty(kContinues);
}

// Marks or unmarks the paragraph `at` is in, keeping the rest of its format.
void setContinues(QTextCursor &at, bool continued)
{
    QTextBlockFormat format = at.blockFormat();
    if (continued)
        format.setProperty(kContinues, true);
    else
        format.clearProperty(kContinues);
    at.setBlockFormat(format);
}

// A paragraph's text as the document reads it in plain text.
void appendPlain(QString &out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size() + text.count(QChar::LineSeparator) +
               text.count(QChar::ParagraphSeparator));
    char16_t *to = reinterpret_cast<char16_t *>(out.data()) + start;
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case QChar::LineSeparator:
        case QChar::ParagraphSeparator:
            *to++ = u'\r';
            *to++ = u'\n';
            break;
        case QChar::Nbsp:
            *to++ = u' ';
            break;
        default:
            *to++ = ch.unicode();
        }
    }
}

} // namespace

ReceiveView::ReceiveView(QPlainTextEdit *area, QObject *parent)
    : QObject(parent), m_area(area), m_timer(new QTimer(this)), m_quietTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("receiveView"));
    m_timer->setSingleShot(true);
    m_quietTimer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ReceiveView::insertSlice);
    connect(m_quietTimer, &QTimer::timeout, this, &ReceiveView::insertSlice);
    connect(m_area->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // Undo gives back paragraphs as they were, marks and all;
        // it is the one change that leaves fewer steps to undo.
        const QTextDocument *document = m_area->document();
        const int blocks = document->blockCount();
        const int undoSteps = document->availableUndoSteps();
        const bool operatorEdit = !m_inserting && undoSteps >= m_undoSteps;
        m_undoSteps = undoSteps;
        // Only an edit that made new paragraphs can have split one;
        // joining two reports the joined text as added.
        if (operatorEdit && added > 0 && blocks > m_blockCount)
            clearNewContinuations(position, added);
        if (operatorEdit)
            moveEmptyContinuations(position, added);
        m_blockCount = blocks;
    });
}

void ReceiveView::append(QStringView received)
{
    m_queue += m_joiner.join(received);
    waitForMore();
}

void ReceiveView::showStatus(const QString &status)
{
    // Only the last count of a burst stays visible.
    drop();
    m_status = status;
    m_statusWaiting = true;
    waitForMore();
}

void ReceiveView::waitForMore()
{
    if (!m_timer->isActive())
        m_timer->start(kBatchDelay);
    using namespace std::chrono;
    const auto sinceInsert = duration_cast<milliseconds>(steady_clock::now() - m_lastInsert);
    m_quietTimer->start(std::max(kQuietTime, kLeastInterval - sinceInsert));
}

void ReceiveView::setText(QStringView text)
{
    LineBreakJoiner joiner;
    drop();
    m_area->clear();
    m_queue = joiner.join(text);
    insertQueued(false);
    schedule();
}

void ReceiveView::drop()
{
    m_queue.clear();
    m_offset = 0;
    m_statusWaiting = false;
    m_joiner.reset();
    m_timer->stop();
    m_quietTimer->stop();
}

QString ReceiveView::text()
{
    insertAll();
    const QTextDocument *document = m_area->document();
    QString out;
    out.reserve(document->characterCount() + document->characterCount() / 16);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin() && !continues(block))
            out.append(u"\r\n");
        appendPlain(out, block.text());
    }
    return out;
}

void ReceiveView::insertSlice()
{
    m_timer->stop();
    m_quietTimer->stop();
    insertQueued(false);
    schedule();
}

void ReceiveView::insertAll()
{
    m_timer->stop();
    m_quietTimer->stop();
    insertQueued(true);
}

void ReceiveView::schedule()
{
    // What a slice left is taken up at the next turn of the event loop.
    if (!isCaughtUp() && !m_timer->isActive())
        m_timer->start(0);
}

void ReceiveView::insertQueued(bool untilEmpty)
{
    m_lastInsert = std::chrono::steady_clock::now();
    if (m_statusWaiting) {
        m_statusWaiting = false;
        m_area->setPlainText(m_status);
    }
    if (m_offset == m_queue.size())
        return;

    const qsizetype sliceEnd = m_queue.size();
    const auto sliceEnds = std::chrono::steady_clock::now() + kSliceTime;
    QScrollBar *bar = m_area->verticalScrollBar();
    const bool following = bar->value() == bar->maximum();
    QTextCursor end(m_area->document());
    end.movePosition(QTextCursor::End);
    qsizetype length = end.block().length() - 1;
    const QStringView queue(m_queue);
    m_inserting = true;
    end.beginEditBlock();
    while (m_offset < sliceEnd && (untilEmpty || std::chrono::steady_clock::now() < sliceEnds)) {
        if (queue[m_offset] == u'\n') {
            end.insertBlock(QTextBlockFormat());
            length = 0;
            ++m_offset;
            continue;
        }
        if (length >= kMaxParagraph) {
            end.insertBlock(continuationFormat());
            length = 0;
        }
        const qsizetype room = std::min(kMaxParagraph - length, sliceEnd - m_offset);
        QStringView piece = queue.sliced(m_offset, room);
        const qsizetype paragraphEnd = piece.indexOf(u'\n');
        if (paragraphEnd >= 0) {
            piece.truncate(paragraphEnd);
        } else if (room == kMaxParagraph - length) {
            // The paragraph is full: end it at its last line break, where a
            // paragraph end looks and reads the same.
            const qsizetype lineEnd = piece.lastIndexOf(QChar::LineSeparator);
            if (lineEnd >= 0) {
                end.insertText(piece.first(lineEnd).toString());
                end.insertBlock(QTextBlockFormat());
                length = 0;
                m_offset += lineEnd + 1;
                continue;
            }
        }
        end.insertText(piece.toString());
        length += piece.size();
        m_offset += piece.size();
    }
    end.endEditBlock();
    m_inserting = false;
    if (m_offset == m_queue.size()) {
        m_queue.clear();
        m_offset = 0;
    } else if (m_offset > 1024 * 1024 && m_offset > m_queue.size() / 2) {
        m_queue.remove(0, m_offset);
        m_offset = 0;
    }
    if (following) {
        // Scrolling with the viewport showing measures the way from the old
        // top to the new one, laying out every paragraph on it; the whole
        // viewport is drawn anew anyway.
        QWidget *viewport = m_area->viewport();
        const bool updates = viewport->updatesEnabled();
        viewport->setUpdatesEnabled(false);
        bar->setValue(bar->maximum());
        viewport->setUpdatesEnabled(updates);
    }
}

void ReceiveView::clearNewContinuations(int position, int added)
{
    // A paragraph end that the operator types or pastes is a line break,
    // though the new paragraph takes its format from the one it was split
    // from. Clearing the mark is made part of the operator's own edit, so
    // that undo takes both back together.
    QTextDocument *document = m_area->document();
    QTextBlock block = document->findBlock(position);
    if (!block.isValid())
        return;
    m_inserting = true;
    for (block = block.next(); block.isValid() && block.position() <= position + added;
         block = block.next()) {
        if (!continues(block))
            continue;
        QTextCursor cursor(block);
        cursor.joinPreviousEditBlock();
        setContinues(cursor, false);
        cursor.endEditBlock();
    }
    m_inserting = false;
}

void ReceiveView::moveEmptyContinuations(int position, int added)
{
    // An empty paragraph marked as a continuation, before a paragraph that
    // starts a line, reads back as that line break; the mark moves to the
    // paragraph after it, which reads back the same. Were it left, deleting
    // the paragraph end after it would lose the break the operator kept:
    // the area gives a paragraph joined to an empty one the format of the
    // paragraph after.
    QTextDocument *document = m_area->document();
    QTextBlock block = document->findBlock(position);
    if (!block.isValid())
        return;
    if (block.previous().isValid())
        block = block.previous();
    m_inserting = true;
    for (; block.isValid() && block.position() <= position + added; block = block.next()) {
        const QTextBlock next = block.next();
        if (block.length() > 1 || !continues(block) || !next.isValid() || continues(next))
            continue;
        QTextCursor cursor(block);
        cursor.joinPreviousEditBlock();
        setContinues(cursor, false);
        QTextCursor after(next);
        setContinues(after, true);
        cursor.endEditBlock();
    }
    m_inserting = false;
}
