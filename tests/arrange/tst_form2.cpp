/*
 * Checks a Form2 first as built, before it is shown, and then through repeated calls of
 * showArranged(). The design test compares names, title, geometry and the settings of the one text
 * box. The refill test follows a single window through showing, editing, closing and showing
 * again, so its steps depend on their order.
 */
#include "arrange/form2.h"

#include "platform/twips.h"

#include <algorithm>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

// The "binery data" window: its design and refilling the one instance.
class TestForm2 : public QObject
{
    Q_OBJECT

private slots:
    void design();
    void showArrangedReplacesText();
};

void TestForm2::design()
{
    Form2 form2;
    // Twips are 1/1440 inch, so the expected pixels depend on the screen. At 96 dpi a pixel is 15
    // twips, and the left edge 4770 becomes 318.
    const qreal dpi = form2.screen() ? form2.screen()->logicalDotsPerInch() : 96.0;

    QCOMPARE(form2.objectName(), QStringLiteral("Form2"));
    QCOMPARE(form2.windowTitle(), QStringLiteral("binery data"));
    QVERIFY(form2.isWindow());
    QCOMPARE(form2.geometry(), TwipsRect(4770, 4020, 4605, 5925, dpi));

    const auto edits = form2.findChildren<QPlainTextEdit *>();
    QCOMPARE(edits.size(), 1);
    QPlainTextEdit *text1 = form2.text1();
    QCOMPARE(edits.first(), text1);
    QCOMPARE(text1->objectName(), QStringLiteral("Text1"));
    QCOMPARE(text1->geometry(), TwipsRect(120, 480, 4215, 5295, dpi));
    QVERIFY(text1->toPlainText().isEmpty());
    QVERIFY(!text1->isReadOnly());
    QCOMPARE(text1->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestForm2::showArrangedReplacesText()
{
    Form2 form2;
    QVERIFY(!form2.isVisible());

    form2.showArranged(QStringLiteral("01,02,\r\n"));
    QVERIFY(form2.isVisible());
    // The text box stores CR LF as one paragraph break, and toPlainText() gives it back as a
    // single line feed.
    QCOMPARE(form2.text1()->toPlainText(), QStringLiteral("01,02,\n"));

    // The operator may edit the shown text; the next arrangement replaces it.
    form2.text1()->appendPlainText(QStringLiteral("typed"));
    form2.showArranged(QStringLiteral("FF,"));
    QCOMPARE(form2.text1()->toPlainText(), QStringLiteral("FF,"));
    QVERIFY(form2.isVisible());

    const auto windows = QApplication::topLevelWidgets();
    // Refilling must reuse the window: a second top-level widget named Form2 would make this count
    // 2.
    QCOMPARE(std::count_if(windows.cbegin(), windows.cend(),
                           [](const QWidget *w) { return w->objectName() == u"Form2"; }),
             1);

    // Closed from its frame, the window is only hidden and comes back refilled.
    form2.close();
    QVERIFY(!form2.isVisible());
    form2.showArranged(QStringLiteral("10,"));
    QVERIFY(form2.isVisible());
    QCOMPARE(form2.text1()->toPlainText(), QStringLiteral("10,"));
}

QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
