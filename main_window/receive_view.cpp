#include "main_window/receive_view.h"

#include "end_follow/end_follower.h"
#include "main_window/text_area.h"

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

} // namespace

ReceiveView::ReceiveView(TextArea *area, QObject *parent)
    : QObject(parent), m_area(area), m_follower(new EndFollower(*area)), m_timer(new QTimer(this)),
      m_quietTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("receiveView"));
    m_timer->setSingleShot(true);
    m_quietTimer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ReceiveView::insertSlice);
    connect(m_quietTimer, &QTimer::timeout, this, &ReceiveView::quietDue);
}

void ReceiveView::append(QStringView received)
{
    m_joiner.joinTo(m_queue, received);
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
    // A read only notes its time: the quiet timer, once running, looks at it
    // when it fires, instead of being started again for every read.
    m_lastArrival = std::chrono::steady_clock::now();
    if (!m_quietTimer->isActive())
        m_quietTimer->start(quietWait());
}

std::chrono::milliseconds ReceiveView::quietWait() const
{
    using namespace std::chrono;
    const auto due = std::max(m_lastArrival + kQuietTime, m_lastInsert + kLeastInterval);
    return ceil<milliseconds>(due - steady_clock::now());
}

void ReceiveView::quietDue()
{
    if (const std::chrono::milliseconds wait = quietWait(); wait.count() > 0)
        m_quietTimer->start(wait);
    else
        insertSlice();
}

void ReceiveView::setText(QStringView text)
{
    LineBreakJoiner joiner;
    drop();
    {
        const TextArea::ProgramEdit edit(*m_area);
        m_area->clear();
    }
    m_area->forgetEdits();
    m_queue = joiner.join(text);
    insertQueued(false, false);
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

qsizetype ReceiveView::length() const
{
    // The document counts the paragraph end after its last paragraph.
    return m_area->document()->characterCount() - 1 + (m_queue.size() - m_offset);
}

QString ReceiveView::text()
{
    insertAll();
    return m_area->textBetween(0, m_area->document()->characterCount() - 1, u"\r\n");
}

void ReceiveView::insertSlice()
{
    // A fast line's text goes in whole lines at a time while it keeps
    // delivering: a paragraph laid out with part of a line may be the widest
    // the area knows of, and once that line is longer and wraps otherwise,
    // the area measures every paragraph it holds again, keeping a layout for
    // each. The rest of the line goes in with its end or once the line is
    // quiet.
    const bool delivering = m_quietTimer->isActive();
    m_timer->stop();
    m_quietTimer->stop();
    const qsizetype waiting = m_queue.size() - m_offset;
    if (!insertQueued(false, delivering && waiting >= kMaxParagraph))
        schedule();
    else if (!isCaughtUp())
        m_quietTimer->start(kQuietTime);
}

void ReceiveView::insertAll()
{
    m_timer->stop();
    m_quietTimer->stop();
    insertQueued(true, false);
}

void ReceiveView::schedule()
{
    // What a slice left is taken up at the next turn of the event loop.
    if (!isCaughtUp() && !m_timer->isActive())
        m_timer->start(0);
}

bool ReceiveView::insertQueued(bool untilEmpty, bool wholeLines)
{
    m_lastInsert = std::chrono::steady_clock::now();
    if (isCaughtUp())
        return true;
    const TextArea::ProgramEdit edit(*m_area);
    if (m_statusWaiting) {
        m_statusWaiting = false;
        m_area->setPlainText(m_status);
        m_area->forgetEdits();
    }
    if (m_offset == m_queue.size())
        return true;

    // With whole lines only, the slice ends after the last line break that
    // waits; a line longer than a paragraph goes in as it comes.
    qsizetype sliceEnd = m_queue.size();
    if (wholeLines) {
        const qsizetype lastBreak = QStringView(m_queue).sliced(m_offset).lastIndexOf(QChar::LineSeparator);
        if (lastBreak >= 0)
            sliceEnd = m_offset + lastBreak + 1;
    }
    const auto sliceEnds = std::chrono::steady_clock::now() + kSliceTime;
    QTextCursor end(m_area->document());
    end.movePosition(QTextCursor::End);
    qsizetype length = end.block().length() - 1;
    const QStringView queue(m_queue);
    end.beginEditBlock();
    while (m_offset < sliceEnd && (untilEmpty || std::chrono::steady_clock::now() < sliceEnds)) {
        if (length >= kMaxParagraph) {
            end.insertBlock(TextArea::continuationFormat());
            length = 0;
        }
        const qsizetype room = std::min(kMaxParagraph - length, sliceEnd - m_offset);
        QStringView piece = queue.sliced(m_offset, room);
        if (room == kMaxParagraph - length) {
            // The paragraph is full: end it at its last line break, where a
            // paragraph end looks and reads the same.
            const qsizetype lineEnd = piece.lastIndexOf(QChar::LineSeparator);
            if (lineEnd >= 0) {
                end.insertText(QString::fromRawData(piece.data(), lineEnd));
                end.insertBlock(QTextBlockFormat());
                length = 0;
                m_offset += lineEnd + 1;
                continue;
            }
        }
        // The area copies the text in: the piece need not be copied first.
        end.insertText(QString::fromRawData(piece.data(), piece.size()));
        length += piece.size();
        m_offset += piece.size();
    }
    end.endEditBlock();
    const bool sliceDone = m_offset == sliceEnd;
    if (m_offset == m_queue.size()) {
        m_queue.clear();
        m_offset = 0;
    } else if (m_offset > 1024 * 1024 && m_offset > m_queue.size() / 2) {
        m_queue.remove(0, m_offset);
        m_offset = 0;
    }
    // The follower knows whether the operator follows the end; it went
    // there as the area's range grew, and the range grows again as the area
    // lays out what it has not shown yet.
    m_follower->keepAtEnd();
    return sliceDone;
}
