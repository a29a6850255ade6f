#pragma once

#include "main_window/continuation_index.h"
#include "main_window/paragraph_layout.h"

#include <QList>
#include <QPlainTextEdit>
#include <QTextBlock>

// The text area, the program's one document.
//
// Its document may continue one long line in further paragraphs (see
// ReceiveView): a paragraph marked as a continuation starts with nothing,
// not with a line break. Everything that gives the text out reads it so:
// the program's text, a copy, a cut, a drag and the accessible text. The
// operator's edits keep the marks exact: a paragraph end the operator makes
// is a line break, the line the edit started in keeps its mark, and
// Backspace or Delete at a continuation takes the character beyond it.
//
// Undo and redo hold the operator's own edits only, as places and texts of
// the text the area reads as. Received text only ever goes in at the end,
// after every place an edit was made, so the operator's edits stay
// undoable while the line delivers, and no undo takes received text back.
// Text that replaces the whole (loaded text, the capture status, "text
// Clear") ends the history.
//
// An edit costs what it touches, however much the area holds: places map
// through a ContinuationIndex, and the area's own document is laid out by
// a ParagraphLayout.
class TextArea : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextArea(QWidget *parent = nullptr);

    static bool continues(const QTextBlock &block);
    static QTextBlockFormat continuationFormat();

    // The text between two places of the document, with `lineBreak` at
    // every line break: a continuation's start reads as nothing, a line
    // separator as a break, a no-break space as a space. A null `lineBreak`
    // keeps the characters as they stand, with "\n" at paragraph ends.
    QString textBetween(int from, int to, QStringView lineBreak) const;
    // Places of the document and of the text it reads as, both ways.
    int textPosition(int documentPosition) const;
    int documentPosition(int textPosition) const;
    int textLength() const;

    // While one lives, the program edits the area: its changes are none of
    // the operator's.
    class ProgramEdit
    {
    public:
        explicit ProgramEdit(TextArea &area) : m_area(area) { ++m_area.m_programEdits; }
        ~ProgramEdit() { --m_area.m_programEdits; }
        ProgramEdit(const ProgramEdit &) = delete;
        ProgramEdit &operator=(const ProgramEdit &) = delete;

    private:
        TextArea &m_area;
    };
    // Forgets the operator's edits: the program replaced the whole text.
    void forgetEdits();

    // The operator replaces the text between two places of the text the
    // area reads as with `text` ("\n" at each line break), as a paste over
    // a selection there would: one step of the history, the cursor after
    // it. False, and nothing done, when the area is read-only or the places
    // are not in order within the text.
    bool replaceText(int from, int to, const QString &text);

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_edits.size(); }
    void undoEdit();
    void redoEdit();

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // What the next operator edit starts from, taken as the event that
    // makes it arrives.
    struct Before {
        int anchor = 0;
        int position = 0;
        int characters = 1;
        int textLength = 0;
        int block = 0;
        bool blockContinues = false;
        bool previousContinues = false;
        // The text the edit can take away, from textAt on.
        QString text;
        int textAt = 0;
    };
    // One edit of the operator's: at `at`, `removed` gave way to `inserted`.
    struct Edit {
        int at = 0;
        QString removed;
        QString inserted;
    };

    // Around each event that can edit: the state before it, and what the
    // edit did once the event is over.
    class EditEvent
    {
    public:
        explicit EditEvent(TextArea &area);
        ~EditEvent();
        EditEvent(const EditEvent &) = delete;
        EditEvent &operator=(const EditEvent &) = delete;

    private:
        TextArea &m_area;
    };
    void beforeEdit();
    void afterEdit();
    void record(Edit edit);
    void replace(int at, int count, const QString &with);
    void markEdited(int start, int length, bool startContinues);
    QString rawBetween(int from, int to) const;
    void stepOverContinuation(QKeyEvent *event);

    static QTextDocument *ownDocument(TextArea *area);

    // The area's document, made before the index that reads it.
    QTextDocument *m_document = ownDocument(this);
    ContinuationIndex m_continuations{m_document, &TextArea::continues};
    Before m_before;
    QList<Edit> m_edits;
    qsizetype m_done = 0;
    // The last step was typed and may go on; the event now handled is typing.
    bool m_typing = false;
    bool m_typingEvent = false;
    int m_programEdits = 0;
    int m_events = 0;
    bool m_changed = false;
};
