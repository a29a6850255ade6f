// The boxes of the message-box notifier: a message returns with its modal
// box on the screen, a notice shows one box at a time that holds up nothing.

#include "main_window/message_box_notifier.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

class TestMessageBoxNotifier : public QObject
{
    Q_OBJECT

private slots:
    void messageReturnsWithItsBoxShown();
    void noticeLeavesTheWindowUsable();
};

void TestMessageBoxNotifier::messageReturnsWithItsBoxShown()
{
    QWidget window;
    window.show();
    MessageBoxNotifier notifier(&window);

    // Returns at once: the box is up, modal, and the event loop goes on
    // under it; nothing ran a loop of its own.
    notifier.message(QStringLiteral("first"), QStringLiteral("Title"));
    notifier.message(QStringLiteral("second"));
    QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 2);
    for (QMessageBox *box : std::as_const(boxes)) {
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    }
    QCOMPARE(boxes[0]->text(), QStringLiteral("first"));
    QCOMPARE(boxes[0]->windowTitle(), QStringLiteral("Title"));
    QCOMPARE(boxes[1]->text(), QStringLiteral("second"));
    QCOMPARE(boxes[1]->windowTitle(), QStringLiteral("Korvela"));
    QVERIFY(QApplication::activeModalWidget() != nullptr);

    // Each goes once dismissed.
    boxes[1]->button(QMessageBox::Ok)->click();
    QTRY_COMPARE(window.findChildren<QMessageBox *>().size(), 1);
    boxes[0]->button(QMessageBox::Ok)->click();
    QTRY_COMPARE(window.findChildren<QMessageBox *>().size(), 0);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestMessageBoxNotifier::noticeLeavesTheWindowUsable()
{
    QWidget window;
    window.show();
    MessageBoxNotifier notifier(&window);

    // Returns at once, with the box on the screen: a modal box would wait here.
    notifier.notice(QStringLiteral("first"));
    QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QMessageBox *box = boxes.first();
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(box->windowTitle(), QStringLiteral("Korvela"));
    QCOMPARE(box->text(), QStringLiteral("first"));

    // A newer notice takes the box still shown.
    notifier.notice(QStringLiteral("second"));
    QCOMPARE(window.findChildren<QMessageBox *>(), QList<QMessageBox *>{box});
    QCOMPARE(box->text(), QStringLiteral("second"));

    // Once dismissed, the box goes and the next notice has a new one.
    box->button(QMessageBox::Ok)->click();
    QTRY_COMPARE(window.findChildren<QMessageBox *>().size(), 0);
    notifier.notice(QStringLiteral("third"));
    boxes = window.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->text(), QStringLiteral("third"));
}

QTEST_MAIN(TestMessageBoxNotifier)
#include "tst_message_box_notifier.moc"
