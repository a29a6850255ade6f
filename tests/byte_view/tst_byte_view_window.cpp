#include "app/program.h"
#include "byte_view/byte_log.h"
#include "byte_view/byte_table_model.h"
#include "byte_view/byte_view_window.h"
#include "main_window/line_menu.h"
#include "main_window/main_window.h"
#include "tests/support/fake_clock.h"
#include "tests/support/port_double.h"
#include "tests/support/recording_notifier.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

using namespace std::chrono_literals;

constexpr ByteDirection R = ByteDirection::Received;
constexpr ByteDirection S = ByteDirection::Sent;

// The window over a log on a clock that moves only when asked.
struct WindowOnALog {
    FakeClock clock;
    ByteLog log;
    ByteViewWindow window{log};

    explicit WindowOnALog(qint64 bound = ByteLog::kDefaultBound)
        : log(
              clock, [] { return QTime(9, 30); }, bound)
    {
        clock.tick = {};
    }
    // A row of its own: a quiet of more than 100 ms before it.
    void row(ByteDirection d, const QByteArray &bytes)
    {
        clock.sleepFor(200ms);
        log.append(d, bytes);
    }
    QTableView *table() { return window.table(); }
    int shownRows() { return window.model()->rowCount(); }
};

} // namespace

// The window "受信データ" over the log, and the program that feeds and opens it.
class TestByteViewWindow : public QObject
{
    Q_OBJECT

private slots:
    void rowsArriveInBatches();
    void followsTheEndUnlessScrolledUp();
    void clearEmptiesTheViewAndOffsetsGoOn();
    void copiesSelectedRowsAsText();
    void cellsAreAccessible();
    void tellsSentFromReceivedByColour();
    void saysHowMuchWentBefore();
    void programFeedsTheLogAndOpensTheWindowFromTheMenu();
};

void TestByteViewWindow::rowsArriveInBatches()
{
    WindowOnALog fixture;
    fixture.window.openWindow();
    QSignalSpy inserted(fixture.window.model(), &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 50; ++i)
        fixture.row(i % 2 ? S : R, "abc");
    // Nothing until the event loop turns, then all of it at once.
    QCOMPARE(fixture.shownRows(), 0);
    QTRY_COMPARE(fixture.shownRows(), 50);
    QCOMPARE(inserted.count(), 1);

    // A row that grows is redrawn, not added again.
    QSignalSpy changed(fixture.window.model(), &QAbstractItemModel::dataChanged);
    fixture.log.append(S, "def");
    QTRY_VERIFY(!changed.isEmpty());
    QCOMPARE(fixture.shownRows(), 50);
    QCOMPARE(fixture.window.model()->index(49, ByteTableModel::HexColumn).data().toString(),
             QStringLiteral("61 62 63 64 65 66"));

    // A hidden window takes nothing in until it is shown again.
    fixture.window.hide();
    // A second window, shown, over the same log takes the row in on the
    // same batch rule: once it shows the row, a live hidden window would
    // have shown it too.
    ByteViewWindow shown{fixture.log};
    shown.openWindow();
    QCOMPARE(shown.model()->rowCount(), 50);
    fixture.row(R, "x");
    QTRY_COMPARE(shown.model()->rowCount(), 51);
    QCOMPARE(fixture.shownRows(), 50);
    fixture.window.openWindow();
    QCOMPARE(fixture.shownRows(), 51);
}

void TestByteViewWindow::followsTheEndUnlessScrolledUp()
{
    WindowOnALog fixture;
    fixture.window.openWindow();
    QScrollBar *bar = fixture.table()->verticalScrollBar();
    for (int i = 0; i < 200; ++i)
        fixture.row(R, "a");
    QTRY_COMPARE(fixture.shownRows(), 200);
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    bar->setValue(10);
    for (int i = 0; i < 50; ++i)
        fixture.row(S, "b");
    QTRY_COMPARE(fixture.shownRows(), 250);
    QCOMPARE(bar->value(), 10);

    bar->setValue(bar->maximum());
    const int before = bar->maximum();
    fixture.row(R, "c");
    QTRY_COMPARE(fixture.shownRows(), 251);
    QVERIFY(bar->maximum() > before);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestByteViewWindow::clearEmptiesTheViewAndOffsetsGoOn()
{
    WindowOnALog fixture;
    fixture.window.openWindow();
    fixture.row(R, "abcd");
    fixture.row(S, "ef");
    QTRY_COMPARE(fixture.shownRows(), 2);
    QTest::mouseClick(fixture.window.clearButton(), Qt::LeftButton);
    QCOMPARE(fixture.shownRows(), 0);
    QCOMPARE(fixture.log.heldBytes(), 0);
    fixture.log.append(R, "g");
    QTRY_COMPARE(fixture.shownRows(), 1);
    QCOMPARE(fixture.window.model()->index(0, ByteTableModel::OffsetColumn).data().toString(),
             QStringLiteral("4"));
}

void TestByteViewWindow::copiesSelectedRowsAsText()
{
    WindowOnALog fixture;
    fixture.window.openWindow();
    fixture.row(R, "AB");
    fixture.row(S, QByteArray::fromHex("8341"));
    fixture.row(R, "C");
    QTRY_COMPARE(fixture.shownRows(), 3);
    QTableView *table = fixture.table();
    table->setFocus();
    table->selectRow(2);
    table->selectionModel()->select(table->model()->index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("09:30:00.000\t受\t0\t41 42\tAB\n09:30:00.000\t受\t2\t43\tC\n"));
}

void TestByteViewWindow::cellsAreAccessible()
{
    WindowOnALog fixture;
    fixture.window.openWindow();
    fixture.row(R, "AB");
    fixture.row(S, QByteArray::fromHex("834100"));
    QTRY_COMPARE(fixture.shownRows(), 2);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(fixture.table());
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->tableInterface()->rowCount(), 2);
    QCOMPARE(table->tableInterface()->columnCount(), 5);
    const QStringList cells{"09:30:00.000", "送", "0", "83 41 00", "ア."};
    for (int column = 0; column < cells.size(); ++column) {
        QAccessibleInterface *cell = table->tableInterface()->cellAt(1, column);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), cells[column]);
    }
    QAccessibleInterface *header =
        table->tableInterface()->cellAt(0, 3)->tableCellInterface()->columnHeaderCells().value(0);
    QVERIFY(header);
    QCOMPARE(header->text(QAccessible::Name), QStringLiteral("16進"));
}

void TestByteViewWindow::tellsSentFromReceivedByColour()
{
    WindowOnALog fixture;
    fixture.window.openWindow();
    fixture.row(R, "a");
    fixture.row(S, "b");
    QTRY_COMPARE(fixture.shownRows(), 2);
    const QAbstractItemModel *model = fixture.window.model();
    const QVariant received = model->index(0, ByteTableModel::DirectionColumn).data(Qt::ForegroundRole);
    const QVariant sent = model->index(1, ByteTableModel::DirectionColumn).data(Qt::ForegroundRole);
    QVERIFY(sent.isValid());
    QCOMPARE(sent.value<QBrush>(), fixture.window.palette().brush(QPalette::Link));
    QVERIFY(!received.isValid() || received.value<QBrush>() != sent.value<QBrush>());
}

void TestByteViewWindow::saysHowMuchWentBefore()
{
    WindowOnALog fixture(32);
    fixture.window.openWindow();
    fixture.row(R, QByteArray(16, 'a'));
    QTRY_COMPARE(fixture.shownRows(), 1);
    QVERIFY(fixture.window.forgottenNote()->text().isEmpty());
    fixture.row(S, QByteArray(16, 'b'));
    fixture.row(R, QByteArray(16, 'c'));
    fixture.row(S, QByteArray(10, 'd'));
    QTRY_COMPARE(fixture.window.forgottenNote()->text(),
                 QStringLiteral("これより前の 32 バイトは消えました (保持するのは最新の 32 B までです)"));
    QCOMPARE(fixture.shownRows(), 2);
    QCOMPARE(fixture.window.model()->index(0, ByteTableModel::TextColumn).data().toString(),
             QString(16, u'c'));
    QTest::mouseClick(fixture.window.clearButton(), Qt::LeftButton);
    QVERIFY(fixture.window.forgottenNote()->text().isEmpty());
}

void TestByteViewWindow::programFeedsTheLogAndOpensTheWindowFromTheMenu()
{
    PortDouble port;
    RecordingNotifier notifier;
    FakeClock clock;
    FakeTimer timer{clock};
    Program program(port, notifier, clock, timer);
    program.start();
    port.receive("OK\r\n");
    QTRY_COMPARE(program.byteLog().totalBytes(R), 4);
    QVERIFY(port.output("AT\r").ok());
    QCOMPARE(program.byteLog().totalBytes(S), 3);
    QCOMPARE(program.byteViewWindow(), nullptr);

    program.mainWindow().lineMenu().byteViewItem()->trigger();
    ByteViewWindow *window = program.byteViewWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    QCOMPARE(window->windowTitle(), QStringLiteral("受信データ"));
    QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
    QCOMPARE(window->model()->rowCount(), 2);
    QCOMPARE(window->model()->index(1, ByteTableModel::TextColumn).data().toString(), QStringLiteral("AT."));

    window->close();
    program.mainWindow().lineMenu().byteViewItem()->trigger();
    QCOMPARE(program.byteViewWindow(), window);
    QVERIFY(window->isVisible());
}

QTEST_MAIN(TestByteViewWindow)
#include "tst_byte_view_window.moc"
