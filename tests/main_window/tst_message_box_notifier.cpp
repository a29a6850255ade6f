// The notices of the message-box notifier: shown without holding up the
// window, one box at a time.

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
    void noticeLeavesTheWindowUsable();
};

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
