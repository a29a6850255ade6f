#include "arrange/dump_window.h"

#include "platform/twips.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

// The "binery data" window: its design and refilling the one instance.
class TestDumpWindow : public QObject
{
    Q_OBJECT

private slots:
    void design();
    void wideLinesStayWholeBetweenTwoBars();
    void showArrangedReplacesText();
    void resizeGrowsTheTextBox_data();
    void resizeGrowsTheTextBox();
    void tabPutsNoTabIn();
};

void TestDumpWindow::design()
{
    DumpWindow dumpWindow;
    const qreal dpi = dumpWindow.screen() ? dumpWindow.screen()->logicalDotsPerInch() : 96.0;

    QCOMPARE(dumpWindow.objectName(), QStringLiteral("Form2"));
    QCOMPARE(dumpWindow.windowTitle(), QStringLiteral("binery data"));
    QVERIFY(dumpWindow.isWindow());
    QCOMPARE(dumpWindow.geometry(), twipsRect({4770, 4020, 4605, 5925}, dpi));

    const auto edits = dumpWindow.findChildren<QPlainTextEdit *>();
    QCOMPARE(edits.size(), 1);
    QPlainTextEdit *textBox = dumpWindow.textBox();
    QCOMPARE(edits.first(), textBox);
    QCOMPARE(textBox->objectName(), QStringLiteral("Text1"));
    QCOMPARE(textBox->geometry(), twipsRect({120, 480, 4215, 5295}, dpi));
    QVERIFY(textBox->toPlainText().isEmpty());
}

void TestDumpWindow::wideLinesStayWholeBetweenTwoBars()
{
    DumpWindow dumpWindow;
    dumpWindow.showArranged(QStringLiteral("01,"));
    QVERIFY(QTest::qWaitForWindowExposed(&dumpWindow));
    QPlainTextEdit *textBox = dumpWindow.textBox();
    // Both bars show even when the text fits.
    QVERIFY(textBox->horizontalScrollBar()->isVisible());
    QVERIFY(textBox->verticalScrollBar()->isVisible());

    // A line of values wider than the box stays one line, its end reached
    // by the bar below.
    dumpWindow.showArranged(QStringLiteral("3F,").repeated(100));
    QTRY_VERIFY(textBox->horizontalScrollBar()->maximum() > 0);
    const QTextLayout *layout = textBox->document()->firstBlock().layout();
    QVERIFY(layout);
    QCOMPARE(layout->lineCount(), 1);

    // The operator may type into the shown text.
    dumpWindow.showArranged(QStringLiteral("01,"));
    textBox->moveCursor(QTextCursor::End);
    QTest::keyClicks(textBox, QStringLiteral("02,"));
    QCOMPARE(textBox->toPlainText(), QStringLiteral("01,02,"));
}

void TestDumpWindow::showArrangedReplacesText()
{
    DumpWindow dumpWindow;
    QVERIFY(!dumpWindow.isVisible());

    dumpWindow.showArranged(QStringLiteral("01,02,\r\n"));
    QVERIFY(dumpWindow.isVisible());
    QCOMPARE(dumpWindow.textBox()->toPlainText(), QStringLiteral("01,02,\n"));

    // The operator may edit the shown text; the next arrangement replaces it.
    dumpWindow.textBox()->appendPlainText(QStringLiteral("typed"));
    dumpWindow.showArranged(QStringLiteral("FF,"));
    QCOMPARE(dumpWindow.textBox()->toPlainText(), QStringLiteral("FF,"));
    QVERIFY(dumpWindow.isVisible());

    const auto windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.cbegin(), windows.cend(),
                           [](const QWidget *w) { return w->objectName() == u"Form2"; }),
             1);

    // Closed from its frame, the window is only hidden and comes back refilled.
    dumpWindow.close();
    QVERIFY(!dumpWindow.isVisible());
    dumpWindow.showArranged(QStringLiteral("10,"));
    QVERIFY(dumpWindow.isVisible());
    QCOMPARE(dumpWindow.textBox()->toPlainText(), QStringLiteral("10,"));
}

void TestDumpWindow::resizeGrowsTheTextBox_data()
{
    QTest::addColumn<QSize>("growth");
    QTest::newRow("designed size") << QSize(0, 0);
    QTest::newRow("grown") << QSize(300, 200);
    QTest::newRow("narrower and lower") << QSize(-100, -150);
}

void TestDumpWindow::resizeGrowsTheTextBox()
{
    QFETCH(QSize, growth);
    DumpWindow dumpWindow;
    const QRect designed = dumpWindow.textBox()->geometry();
    dumpWindow.showArranged(QStringLiteral("01,"));
    QVERIFY(QTest::qWaitForWindowExposed(&dumpWindow));
    dumpWindow.resize(dumpWindow.size() + growth);
    // The band above the box stays; the box takes all the rest.
    QTRY_COMPARE(dumpWindow.textBox()->geometry(), designed.adjusted(0, 0, growth.width(), growth.height()));
}

void TestDumpWindow::tabPutsNoTabIn()
{
    DumpWindow dumpWindow;
    dumpWindow.showArranged(QStringLiteral("01,02,"));
    QVERIFY(QTest::qWaitForWindowActive(&dumpWindow));
    QPlainTextEdit *textBox = dumpWindow.textBox();
    textBox->setFocus();
    QTRY_VERIFY(textBox->hasFocus());
    for (const auto modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QCOMPARE(textBox->toPlainText(), QStringLiteral("01,02,"));
    }
    // The box is the window's only control: the focus has nowhere else to go.
    QCOMPARE(QApplication::focusWidget(), textBox);

    // At its least the box still shows three lines above its scroll bar.
    dumpWindow.resize(1, 1);
    QTRY_COMPARE(dumpWindow.size(), dumpWindow.minimumSize());
    QVERIFY(textBox->viewport()->height() >= 3 * textBox->fontMetrics().lineSpacing());
}

QTEST_MAIN(TestDumpWindow)
#include "tst_dump_window.moc"
