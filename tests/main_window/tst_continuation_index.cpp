// The index of continuation paragraphs against a walk over every paragraph,
// through each kind of change a document reports, and through the changes
// it does not report: an edit made inside a handler of another's report,
// and a place read by a handler that hears of a change before the index.

#include "main_window/continuation_index.h"
#include "main_window/text_area.h"

#include <QPlainTextDocumentLayout>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>
#include <memory>

namespace {

// A document as the text area has it, its index following its reports.
struct Indexed {
    std::unique_ptr<QTextDocument> document = std::make_unique<QTextDocument>();
    ContinuationIndex index{document.get(), &TextArea::continues};

    // `before` hears of each change ahead of the index.
    explicit Indexed(const std::function<void()> &before = {})
    {
        document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
        if (before)
            QObject::connect(document.get(), &QTextDocument::contentsChange, document.get(), before);
        QObject::connect(document.get(), &QTextDocument::contentsChange, document.get(),
                         [this](int position, int, int added) {
                             const ContinuationIndex::Change change(index, position, added);
                         });
        QObject::connect(document.get(), &QTextDocument::contentsChanged, document.get(),
                         [this] { index.editEnded(); });
    }
};

void setMark(QTextDocument &document, int blockNumber, bool on)
{
    QTextCursor cursor(document.findBlockByNumber(blockNumber));
    QTextBlockFormat format = cursor.blockFormat();
    if (on)
        format.merge(TextArea::continuationFormat());
    else
        format = QTextBlockFormat();
    cursor.setBlockFormat(format);
}

// Paragraphs "ab", "cd" continued by "ef", "gh" continued by "ij" and "kl",
// as received text goes in: all in one edit block.
void receive(QTextDocument &document)
{
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    end.beginEditBlock();
    end.insertText(QStringLiteral("ab"));
    end.insertBlock(QTextBlockFormat());
    end.insertText(QStringLiteral("cd"));
    end.insertBlock(TextArea::continuationFormat());
    end.insertText(QStringLiteral("ef"));
    end.insertBlock(QTextBlockFormat());
    end.insertText(QStringLiteral("gh"));
    end.insertBlock(TextArea::continuationFormat());
    end.insertText(QStringLiteral("ij"));
    end.insertBlock(TextArea::continuationFormat());
    end.insertText(QStringLiteral("kl"));
    end.endEditBlock();
}

// Every place both ways, and the length, as a walk over the paragraphs
// finds them.
void compareWithWalk(const QTextDocument &document, const ContinuationIndex &index)
{
    const int count = document.characterCount();
    std::vector<int> skippedAt(count + 2, 0);
    std::vector<int> starts;
    int skipped = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.position() > 0 && TextArea::continues(block)) {
            starts.push_back(block.position() - 1 - skipped);
            ++skipped;
        }
        for (int at = block.position(); at < block.position() + block.length(); ++at)
            skippedAt[at] = skipped;
    }
    skippedAt[count] = skippedAt[count + 1] = skipped;
    for (int at = 0; at <= count + 1; ++at)
        QCOMPARE(index.textPosition(at), at - skippedAt[at]);
    QCOMPARE(index.textLength(), count - 1 - skipped);
    for (int at = 0; at <= count - skipped; ++at) {
        const auto before = std::lower_bound(starts.begin(), starts.end(), at) - starts.begin();
        QCOMPARE(index.documentPosition(at), std::min(at + int(before), count - 1));
    }
}

} // namespace

class TestContinuationIndex : public QObject
{
    Q_OBJECT

private slots:
    void followsReportedChanges_data();
    void followsReportedChanges();
    void editInsideAnotherReport();
    void readBeforeTheIndexHears();
};

void TestContinuationIndex::followsReportedChanges_data()
{
    using Change = std::function<void(QTextDocument &)>;
    QTest::addColumn<Change>("change");
    // Paragraphs: 0 "ab", 1 "cd", 2 "ef" (continues), 3 "gh", 4 "ij" and
    // 5 "kl" (both continue).
    QTest::newRow("nothing but the receive") << Change([](QTextDocument &) {});
    QTest::newRow("a mark set") << Change([](QTextDocument &d) { setMark(d, 3, true); });
    QTest::newRow("a mark cleared") << Change([](QTextDocument &d) { setMark(d, 4, false); });
    QTest::newRow("a paragraph split before the continuations") << Change([](QTextDocument &d) {
        QTextCursor cursor(&d);
        cursor.setPosition(1);
        cursor.insertBlock(QTextBlockFormat());
    });
    QTest::newRow("two paragraphs joined before the continuations") << Change([](QTextDocument &d) {
        QTextCursor cursor(&d);
        cursor.setPosition(2);
        cursor.deleteChar();
    });
    QTest::newRow("a continuation joined to the paragraph before it") << Change([](QTextDocument &d) {
        QTextCursor cursor(d.findBlockByNumber(4));
        cursor.deletePreviousChar();
    });
    QTest::newRow("a selection across continuations taken away") << Change([](QTextDocument &d) {
        QTextCursor cursor(&d);
        cursor.setPosition(4);
        cursor.setPosition(d.findBlockByNumber(4).position() + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
    QTest::newRow("text and a mark at both ends in one edit block") << Change([](QTextDocument &d) {
        QTextCursor cursor(&d);
        cursor.beginEditBlock();
        cursor.insertBlock(QTextBlockFormat());
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock(TextArea::continuationFormat());
        setMark(d, 1, true);
        cursor.endEditBlock();
    });
    QTest::newRow("the whole replaced") << Change([](QTextDocument &d) {
        QTextCursor cursor(&d);
        cursor.select(QTextCursor::Document);
        cursor.insertText(QStringLiteral("x\ny"));
    });
    QTest::newRow("clear()") << Change([](QTextDocument &d) { d.clear(); });
    QTest::newRow("setPlainText()") << Change(
        [](QTextDocument &d) { d.setPlainText(QStringLiteral("x\ny")); });
    QTest::newRow("clear() and received again") << Change([](QTextDocument &d) {
        d.clear();
        receive(d);
    });
}

void TestContinuationIndex::followsReportedChanges()
{
    QFETCH(std::function<void(QTextDocument &)>, change);
    Indexed indexed;
    receive(*indexed.document);
    change(*indexed.document);
    compareWithWalk(*indexed.document, indexed.index);
}

void TestContinuationIndex::editInsideAnotherReport()
{
    // A handler heard after the index marks a paragraph while the
    // document reports a change: the document reports no change of that.
    Indexed indexed;
    bool marking = false;
    QObject::connect(indexed.document.get(), &QTextDocument::contentsChange, indexed.document.get(), [&] {
        if (std::exchange(marking, false))
            setMark(*indexed.document, 1, true);
    });
    receive(*indexed.document);
    marking = true;
    QTextCursor(indexed.document.get()).insertText(QStringLiteral("z"));
    QVERIFY(TextArea::continues(indexed.document->findBlockByNumber(1)));
    compareWithWalk(*indexed.document, indexed.index);
}

void TestContinuationIndex::readBeforeTheIndexHears()
{
    // Accessibility hears of a change before any handler of the area's and
    // may read places then: they read right, and the index does not take
    // the change in twice.
    std::unique_ptr<Indexed> indexed;
    int skipped = -1;
    indexed = std::make_unique<Indexed>([&] {
        const int at = indexed->document->findBlockByNumber(2).position();
        skipped = at - indexed->index.textPosition(at);
    });
    receive(*indexed->document);
    QTextCursor(indexed->document.get()).insertBlock(QTextBlockFormat());
    // Paragraph 2 is "cd" now, with no continuation before it.
    QCOMPARE(skipped, 0);
    compareWithWalk(*indexed->document, indexed->index);
}

QTEST_MAIN(TestContinuationIndex)
#include "tst_continuation_index.moc"
