#include "app/program.h"
#include "byte_view/byte_log.h"
#include "byte_view/byte_table_model.h"
#include "byte_view/byte_view_window.h"
#include "main_window/line_menu.h"
#include "main_window/main_window.h"
#include "tests/support/fake_clock.h"
#include "tests/support/operator_scroll.h"
#include "tests/support/port_double.h"
#include "tests/support/recording_notifier.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

using namespace std::chrono_literals;

constexpr ByteDirection R = ByteDirection::Received;
constexpr ByteDirection S = ByteDirection::Sent;

// The window over a log on a clock that moves only when asked, its model
// watched for every change it tells the table of.
struct WindowOnALog {
    FakeClock clock;
    ByteLog log;
    ByteViewWindow window{log};
    QAbstractItemModelTester tester{window.model(), QAbstractItemModelTester::FailureReportingMode::Fatal};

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
    // Rows of their own, each `size` bytes.
    void rows(int count, int size = 1)
    {
        for (int i = 0; i < count; ++i)
            row(i % 2 ? S : R, QByteArray(size, char('a' + i % 26)));
    }
    QTableView *table() { return window.table(); }
    QScrollBar *bar() { return window.table()->verticalScrollBar(); }
    int shownRows() { return window.model()->rowCount(); }
    // The table holds `rows` rows and shows its end: the bar at its end and
    // the last row whole in sight.
    bool showsEndOf(int rows)
    {
        const QScrollBar *scroll = bar();
        if (shownRows() != rows || scroll->value() != scroll->maximum())
            return false;
        const QRect last = table()->visualRect(window.model()->index(rows - 1, 0));
        return last.isValid() && last.top() >= 0 && last.bottom() < table()->viewport()->height();
    }
};

} // namespace

// The window "受信データ" over the log, and the program that feeds and opens it.
class TestByteViewWindow : public QObject
{
    Q_OBJECT

private slots:
    void rowsArriveInBatches();
    void followsTheEndThroughResizesAndClear();
    void followsTheEndWhileRowsAreForgotten();
    void scrolledUpViewKeepsItsBytesWhileRowsAreForgotten();
    void scrollingUpStopsFollowingUntilBackAtTheEnd_data();
    void scrollingUpStopsFollowingUntilBackAtTheEnd();
    void selectingPastTheTopStopsFollowing();
    void clearEmptiesTheViewAndOffsetsGoOn();
    void copiesSelectedRowsAsText();
    void cellsAreAccessible();
    void narrowWindowShowsEveryColumn();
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
    QAbstractItemModelTester tester{shown.model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    shown.openWindow();
    QCOMPARE(shown.model()->rowCount(), 50);
    fixture.row(R, "x");
    QTRY_COMPARE(shown.model()->rowCount(), 51);
    QCOMPARE(fixture.shownRows(), 50);
    fixture.window.openWindow();
    QCOMPARE(fixture.shownRows(), 51);
}

void TestByteViewWindow::followsTheEndThroughResizesAndClear()
{
    WindowOnALog fixture;
    fixture.window.openWindow();
    fixture.rows(200);
    QTRY_VERIFY(fixture.showsEndOf(200));
    QVERIFY(fixture.bar()->maximum() > 0);

    // A resize moves the end and leaves the place where it stood.
    const QSize designed = fixture.window.size();
    int rows = 200;
    for (const int height : {designed.height() / 2, designed.height() * 2}) {
        const int maximum = fixture.bar()->maximum();
        fixture.window.resize(designed.width(), height);
        QTRY_VERIFY(fixture.bar()->maximum() != maximum);
        QTRY_VERIFY(fixture.showsEndOf(rows));
        fixture.rows(30);
        rows += 30;
        QTRY_VERIFY(fixture.showsEndOf(rows));
    }
    fixture.window.resize(designed);

    // "消去" empties the view; rows that come after it are followed.
    QTest::mouseClick(fixture.window.clearButton(), Qt::LeftButton);
    fixture.rows(200);
    QTRY_VERIFY(fixture.showsEndOf(200));
    QVERIFY(fixture.bar()->maximum() > 0);
}

void TestByteViewWindow::followsTheEndWhileRowsAreForgotten()
{
    // Sixty rows held: each batch forgets as many at the top as it brings.
    WindowOnALog fixture(60 * ByteLog::kRowBytes);
    fixture.window.openWindow();
    fixture.rows(100, ByteLog::kRowBytes);
    QTRY_VERIFY(fixture.showsEndOf(60));
    // The operator goes to the first row held and back to the end. When
    // that row is forgotten, the table's current row moves to the row after
    // it, far above the end, and the view stays at the end.
    QTableView *table = fixture.table();
    table->setFocus();
    scrollAsOperator(*table, OperatorScroll::CtrlHomeKey);
    QCOMPARE(table->currentIndex().row(), 0);
    scrollAsOperator(*table, OperatorScroll::SliderDraggedToEnd);
    QTRY_VERIFY(fixture.showsEndOf(60));

    const QString last = fixture.window.model()->index(59, ByteTableModel::OffsetColumn).data().toString();
    fixture.rows(10, ByteLog::kRowBytes);
    QTRY_VERIFY(fixture.window.model()->index(59, ByteTableModel::OffsetColumn).data().toString() != last);
    QTRY_VERIFY(fixture.showsEndOf(60));

    // Rows forgotten while a button is down on the view keep the rows under
    // it in place, and that is no scroll of the operator's: let go, the
    // view follows on.
    const QString note = fixture.window.forgottenNote()->text();
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, QPoint(10, 30));
    fixture.rows(10, ByteLog::kRowBytes);
    QTRY_VERIFY(fixture.window.forgottenNote()->text() != note);
    QTRY_VERIFY(fixture.bar()->value() < fixture.bar()->maximum());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, QPoint(10, 30));
    QTRY_VERIFY(fixture.showsEndOf(60));
    fixture.rows(10, ByteLog::kRowBytes);
    QTRY_VERIFY(
        fixture.window.forgottenNote()->text().startsWith(QStringLiteral("これより前の 1,120 バイト")));
    QTRY_VERIFY(fixture.showsEndOf(60));
}

void TestByteViewWindow::scrolledUpViewKeepsItsBytesWhileRowsAreForgotten()
{
    // Sixty rows held, about twenty-four in sight.
    WindowOnALog fixture(60 * ByteLog::kRowBytes);
    fixture.window.openWindow();
    const int width = fixture.window.width();
    QTableView *table = fixture.table();
    fixture.rows(60, ByteLog::kRowBytes);
    QTRY_VERIFY(fixture.showsEndOf(60));
    scrollAsOperator(*table, OperatorScroll::WheelUp);
    QVERIFY(fixture.bar()->value() < fixture.bar()->maximum());
    // Offsets go on per direction: a row is told by both.
    auto bytesAt = [&](int row) {
        const QAbstractItemModel *model = fixture.window.model();
        return model->index(row, ByteTableModel::DirectionColumn).data().toString() + u' ' +
            model->index(row, ByteTableModel::OffsetColumn).data().toString();
    };
    auto topBytes = [&] { return bytesAt(table->rowAt(0)); };
    // The operator picks a row in sight.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(10, 2 * table->rowHeight(0) + 2));
    QCOMPARE(table->currentIndex().row(), table->rowAt(0) + 2);
    const QString top = topBytes();
    const QString picked = bytesAt(table->currentIndex().row());
    QString note = fixture.window.forgottenNote()->text();

    // Ten rows come and ten go at the top: the rows in sight stay the same
    // bytes, and so does the operator's row.
    fixture.rows(10, ByteLog::kRowBytes);
    QTRY_VERIFY(fixture.window.forgottenNote()->text() != note);
    QTRY_COMPARE(topBytes(), top);
    QCOMPARE(bytesAt(table->currentIndex().row()), picked);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(bytesAt(table->selectionModel()->selectedRows().first().row()), picked);
    QCOMPARE(fixture.window.forgottenNote()->text(),
             QStringLiteral("これより前の 160 バイトは消えました (保持するのは最新の 960 B までです)"));

    // The operator's row goes above the view and is forgotten, the rows in
    // sight are not: the table's current row moves to the oldest row held,
    // and the view stays where it was.
    auto *model = fixture.window.model();
    table->selectionModel()->setCurrentIndex(model->index(table->rowAt(0), 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const int current = table->currentIndex().row();
    operator_scroll::wheel(*table, -1);
    QVERIFY(table->rowAt(0) > current);
    const QString shown = topBytes();
    note = fixture.window.forgottenNote()->text();
    fixture.rows(current + 1, ByteLog::kRowBytes);
    QTRY_VERIFY(fixture.window.forgottenNote()->text() != note);
    QTRY_COMPARE(topBytes(), shown);
    QCOMPARE(table->currentIndex().row(), 0);
    auto plainNote = [&] {
        return QStringLiteral("これより前の %1 バイトは消えました (保持するのは最新の 960 B までです)")
            .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(fixture.log.forgottenBytes()));
    };
    QCOMPARE(fixture.window.forgottenNote()->text(), plainNote());

    // Once the rows in sight are forgotten themselves, the view says so and
    // shows the oldest row held.
    note = fixture.window.forgottenNote()->text();
    fixture.rows(40, ByteLog::kRowBytes);
    QTRY_VERIFY(fixture.window.forgottenNote()->text() != note);
    QCOMPARE(fixture.window.forgottenNote()->text(),
             QStringLiteral("表示していた行は消えました。残っている最も古い行を表示しています。") +
                 plainNote());
    QTRY_COMPARE(table->rowAt(0), 0);
    const ByteRow oldest = fixture.log.row(fixture.log.firstRow());
    QCOMPARE(topBytes(), byteDirectionText(oldest.direction) + u' ' + QString::number(oldest.offset));
    QCOMPARE(fixture.bar()->value(), 0);
    // The longer note takes two lines, not a wider window.
    QCOMPARE(fixture.window.width(), width);

    // The operator's next move leaves the note to say only how much went.
    scrollAsOperator(*table, OperatorScroll::WheelToEnd);
    QTRY_VERIFY(fixture.showsEndOf(60));
    QCOMPARE(fixture.window.forgottenNote()->text(), plainNote());
}

void TestByteViewWindow::scrollingUpStopsFollowingUntilBackAtTheEnd_data()
{
    QTest::addColumn<OperatorScroll>("up");
    QTest::addColumn<OperatorScroll>("back");

    QTest::newRow("wheel") << OperatorScroll::WheelUp << OperatorScroll::WheelToEnd;
    QTest::newRow("page up key, ctrl+end") << OperatorScroll::PageUpKey << OperatorScroll::CtrlEndKey;
    QTest::newRow("ctrl+home, slider") << OperatorScroll::CtrlHomeKey << OperatorScroll::SliderDraggedToEnd;
    QTest::newRow("trough") << OperatorScroll::TroughAboveSlider << OperatorScroll::WheelToEnd;
    QTest::newRow("slider") << OperatorScroll::SliderDraggedUp << OperatorScroll::SliderDraggedToEnd;
}

void TestByteViewWindow::scrollingUpStopsFollowingUntilBackAtTheEnd()
{
    QFETCH(OperatorScroll, up);
    QFETCH(OperatorScroll, back);

    WindowOnALog fixture;
    fixture.window.openWindow();
    QTableView *table = fixture.table();
    QScrollBar *bar = fixture.bar();
    fixture.rows(200);
    QTRY_VERIFY(fixture.showsEndOf(200));
    // The keys move from the current row, the last one here.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY(fixture.showsEndOf(200));

    scrollAsOperator(*table, up);
    QVERIFY(bar->value() < bar->maximum());
    const int left = bar->value();
    fixture.rows(50);
    QTRY_COMPARE(bar->maximum(), 250 - bar->pageStep());
    QCOMPARE(bar->value(), left);
    // Neither a resize nor "消去" turns following on again.
    const QSize designed = fixture.window.size();
    const int maximum = bar->maximum();
    fixture.window.resize(designed.width(), designed.height() / 2);
    QTRY_VERIFY(bar->maximum() > maximum);
    QCOMPARE(bar->value(), left);
    fixture.window.resize(designed);
    QTRY_COMPARE(bar->maximum(), maximum);
    QTest::mouseClick(fixture.window.clearButton(), Qt::LeftButton);
    QTRY_COMPARE(bar->maximum(), 0);
    fixture.rows(100);
    QTRY_COMPARE(bar->maximum(), 100 - bar->pageStep());
    QCOMPARE(bar->value(), 0);

    // The keys move from the current row: the operator clicks one first.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(10, 2));
    scrollAsOperator(*table, back);
    QTRY_VERIFY(fixture.showsEndOf(100));
    fixture.rows(50);
    QTRY_VERIFY(fixture.showsEndOf(150));
}

void TestByteViewWindow::selectingPastTheTopStopsFollowing()
{
    WindowOnALog fixture;
    fixture.window.openWindow();
    QScrollBar *bar = fixture.bar();
    fixture.rows(200);
    QTRY_VERIFY(fixture.showsEndOf(200));
    const int end = bar->maximum();

    // A drag that selects rows scrolls the table up while the pointer rests
    // at its top edge (the table reads the pointer's place from the cursor),
    // and rows go on arriving meanwhile.
    QWidget *viewport = fixture.table()->viewport();
    const QPoint edge(10, 5);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(10, 30));
    QCursor::setPos(viewport->mapToGlobal(edge));
    QTest::mouseMove(viewport, edge);
    QTest::mouseMove(viewport, edge + QPoint(0, 1));
    fixture.rows(20);
    QTRY_COMPARE(bar->maximum(), end + 20);
    QTRY_VERIFY(bar->value() < end - 2);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, edge);
    QVERIFY(fixture.table()->selectionModel()->selectedRows().size() > 2);

    const int left = bar->value();
    fixture.rows(20);
    QTRY_COMPARE(bar->maximum(), end + 40);
    QCOMPARE(bar->value(), left);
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
    // The four received bytes "abcd" were cleared but still count, so this byte has offset 4.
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
    // The rows are selected last first and with a gap. The copied text must follow the table's
    // order, 0 and then 2, and leave out row 1.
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
    // 83 41 is a single character in code page 932 and 00 shows as a dot, so three bytes give two
    // characters of text.
    const QStringList cells{"09:30:00.000", "送", "0", "83 41 00", "ア."};
    for (int column = 0; column < cells.size(); ++column) {
        QAccessibleInterface *cell = table->tableInterface()->cellAt(1, column);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), cells[column]);
    }
    // The header is reached through a cell, the way a screen reader finds the heading that belongs
    // to it.
    QAccessibleInterface *header =
        table->tableInterface()->cellAt(0, 3)->tableCellInterface()->columnHeaderCells().value(0);
    QVERIFY(header);
    QCOMPARE(header->text(QAccessible::Name), QStringLiteral("16進"));
}

void TestByteViewWindow::narrowWindowShowsEveryColumn()
{
    WindowOnALog fixture;
    fixture.window.openWindow();
    fixture.row(R, "0123456789abcdef");
    // More rows than the window shows: its bar shows beside the columns.
    fixture.rows(40);
    QTRY_COMPARE(fixture.shownRows(), 41);
    QTableView *table = fixture.table();
    QHeaderView *columns = table->horizontalHeader();
    QList<int> usual;
    for (int c = 0; c < columns->count(); ++c)
        usual << columns->sectionSize(c);
    const QModelIndex hex = fixture.window.model()->index(0, ByteTableModel::HexColumn);
    const QString spaced = QStringLiteral("30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66");
    QCOMPARE(hex.data().toString(), spaced);
    QTRY_VERIFY(fixture.bar()->isVisible());
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);

    // Narrower than the usual columns: all five still in sight, every title
    // and the whole of the bytes' text in its column.
    const QSize opened = fixture.window.size();
    fixture.window.resize(opened.width() - usual[ByteTableModel::HexColumn] / 4, opened.height());
    QTRY_COMPARE(hex.data().toString(), QStringLiteral("30313233 34353637 38396162 63646566"));
    QTRY_COMPARE(table->horizontalScrollBar()->maximum(), 0);
    const int last = ByteTableModel::TextColumn;
    QVERIFY(table->columnViewportPosition(last) + columns->sectionSize(last) <= table->viewport()->width());
    QVERIFY(columns->sectionSize(last) >= QFontMetrics(table->font()).horizontalAdvance(QString(16, u'0')));
    for (int c = 0; c < columns->count(); ++c)
        QVERIFY2(columns->sectionSizeHint(c) <= columns->sectionSize(c), qPrintable(QString::number(c)));
    // Copied and read aloud byte by byte, as before.
    table->selectRow(0);
    fixture.window.copySelection();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("09:30:00.000\t受\t0\t%1\t0123456789abcdef\n").arg(spaced));
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(table);
    QVERIFY(access && access->tableInterface());
    QCOMPARE(access->tableInterface()->cellAt(0, ByteTableModel::HexColumn)->text(QAccessible::Name), spaced);

    // Wide again, as it opened.
    fixture.window.resize(opened);
    QTRY_COMPARE(hex.data().toString(), spaced);
    for (int c = 0; c < columns->count() - 1; ++c)
        QCOMPARE(columns->sectionSize(c), usual[c]);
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
    // The colour is compared with the window's own palette, not a fixed value, so the test holds
    // under any theme.
    QCOMPARE(sent.value<QBrush>(), fixture.window.palette().brush(QPalette::Link));
    QVERIFY(!received.isValid() || received.value<QBrush>() != sent.value<QBrush>());
}

void TestByteViewWindow::saysHowMuchWentBefore()
{
    // The bound of 32 holds two full rows. The third row pushes out the a's. The fourth brings the
    // total to 42 and pushes out the b's, so 32 bytes are forgotten and 26 held.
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
    // The model counts from the oldest row still held, so its row 0 is now the row of c's.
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
