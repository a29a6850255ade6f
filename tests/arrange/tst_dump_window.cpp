#include "arrange/dump_window.h"

#include "platform/twips.h"

#include <algorithm>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

// The "binery data" window: its design and refilling the one instance.
class TestDumpWindow : public QObject
{
    Q_OBJECT

private slots:
    void design();
    void showArrangedReplacesText();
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
    QVERIFY(!textBox->isReadOnly());
    QCOMPARE(textBox->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(textBox->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(textBox->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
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

QTEST_MAIN(TestDumpWindow)
#include "tst_dump_window.moc"
