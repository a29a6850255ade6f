#include "byte_view/byte_view_window.h"

#include "byte_view/byte_table_model.h"
#include "end_follow/end_follower.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <numeric>

// A table whose copy takes whole rows, every column, as text, and whose
// place a forgotten current row does not move.
class ByteViewWindow::ByteTable final : public QTableView
{
public:
    explicit ByteTable(ByteViewWindow &window) : QTableView(&window), m_window(window) { }

    // Rows forgotten at the top are being removed.
    void setForgetting(bool forgetting) { m_forgetting = forgetting; }

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        // A current row the log forgot gives way to the oldest row held:
        // that moves the current row, not the operator's place.
        const bool scrolls = hasAutoScroll();
        if (m_forgetting)
            setAutoScroll(false);
        QTableView::currentChanged(current, previous);
        setAutoScroll(scrolls);
    }
    void paintEvent(QPaintEvent *event) override
    {
        QElapsedTimer spent;
        spent.start();
        QTableView::paintEvent(event);
        m_window.model()->notePaintTime(std::chrono::nanoseconds(spent.nsecsElapsed()));
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QTableView::resizeEvent(event);
        m_window.fitColumns();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            m_window.copySelection();
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    ByteViewWindow &m_window;
    bool m_forgetting = false;
};

namespace {

// The locale is fixed so that the grouping doesn't change with the system's: 1234567 is
// "1,234,567" everywhere.
QString countText(qint64 count)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
}

// A bound that is a whole number of MiB is shown as such, any other in bytes: 67108864 gives "64
// MiB", 1572864 gives "1,572,864 B".
QString boundText(qint64 bound)
{
    constexpr qint64 kMiB = qint64(1) << 20;
    if (bound % kMiB == 0)
        return QStringLiteral("%1 MiB").arg(bound / kMiB);
    return QStringLiteral("%1 B").arg(countText(bound));
}

// Rows a new window shows.
constexpr int kRowsShown = 24;

} // namespace

ByteViewWindow::ByteViewWindow(ByteLog &log, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("byteViewWindow"));
    setWindowTitle(tr("受信データ"));

    m_model = new ByteTableModel(log, this);
    m_model->setSentBrush(palette().brush(QPalette::Link));

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("forgottenNote"));
    // A long note takes two lines rather than widening the window.
    m_note->setWordWrap(true);
    m_clear = new QPushButton(tr("消去"), this);
    m_clear->setObjectName(QStringLiteral("clearButton"));

    m_table = new ByteTable(*this);
    m_table->setObjectName(QStringLiteral("byteTable"));
    // The bar's steps are rows: rows forgotten at the top move the place by
    // as many steps.
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Heard before the table's selection, which moves a forgotten current
    // row as the rows go.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this] { m_table->setForgetting(true); });
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setCornerButtonEnabled(false);
    m_table->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    // Sizes fixed from the font: a table that measured its contents would
    // read every row.
    const QFontMetrics metrics(m_table->font());
    const int rowHeight = metrics.height() + 4;
    QHeaderView *rows = m_table->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(rowHeight);
    rows->setDefaultSectionSize(rowHeight);
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    const int pad = metrics.horizontalAdvance(u'0') * 2;
    const QString time = QStringLiteral("00:00:00.000");
    const QString received = byteDirectionText(ByteDirection::Received);
    const QString sent = byteDirectionText(ByteDirection::Sent);
    const QString offset = QStringLiteral("0000000000");
    const QString text(ByteLog::kRowBytes, u'0');
    m_usualWidths = {
        metrics.horizontalAdvance(time) + pad,
        std::max({metrics.horizontalAdvance(received), metrics.horizontalAdvance(sent),
                  metrics.horizontalAdvance(
                      m_model->headerData(ByteTableModel::DirectionColumn, Qt::Horizontal).toString())}) +
            pad,
        metrics.horizontalAdvance(offset) + pad,
        metrics.horizontalAdvance(QString(ByteLog::kRowBytes * 3 - 1, u'0')) + pad,
        metrics.horizontalAdvance(text) + pad,
    };
    // The narrow form leaves beside each text only what the table needs to
    // draw it whole: its margins either side and the grid's line, and no
    // less than the column's title takes. A pair of code page 932 that ends
    // a row is shown whole in it, one wide character in the place of the
    // last byte.
    const QFontMetricsF fine(m_table->font());
    const int cellRoom =
        2 * (m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1) +
        (m_table->showGrid() ? 1 : 0);
    ByteRow full;
    full.bytes = QByteArray(ByteLog::kRowBytes, '\0');
    const QStringList narrowTexts[ByteTableModel::ColumnCount] = {
        {time},
        {received, sent},
        {offset},
        {byteRowHexText(full, ByteTableModel::kHexGroup)},
        {text, QString(ByteLog::kRowBytes - 1, u'0') + QChar(u'字')},
    };
    for (int c = 0; c < ByteTableModel::ColumnCount; ++c) {
        int width = columns->sectionSizeHint(c);
        for (const QString &widest : narrowTexts[c])
            width = std::max(width, int(std::ceil(fine.horizontalAdvance(widest))) + cellRoom);
        m_narrowWidths[c] = width;
    }
    setColumnWidths(m_usualWidths);
    const int tableWidth = std::accumulate(m_usualWidths.cbegin(), m_usualWidths.cend(), 0);

    auto *top = new QHBoxLayout;
    top->addWidget(m_note, 1);
    top->addWidget(m_clear);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);

    connect(m_clear, &QPushButton::clicked, m_model, &ByteTableModel::clear);
    // Follows the end while the operator has not scrolled up: the table's
    // range grows a turn of the event loop after the rows came, and the
    // follower, which the table owns, goes to the end then.
    m_follower = new EndFollower(*m_table);
    // Heard after the table took the rows away.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &ByteViewWindow::rowsForgotten);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_placeGone = false; });
    connect(m_table->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] {
        // The place moved since its rows went: the note no longer says so.
        if (m_keepingPlace || !m_placeGone)
            return;
        m_placeGone = false;
        showForgotten();
    });
    connect(m_model, &ByteTableModel::caughtUp, this, &ByteViewWindow::showForgotten);
    showForgotten();

    const int frame = 2 * m_table->frameWidth();
    const QMargins margins = layout->contentsMargins();
    resize(tableWidth + frame + m_table->verticalScrollBar()->sizeHint().width() + margins.left() +
               margins.right(),
           kRowsShown * rowHeight + columns->sizeHint().height() + frame + m_clear->sizeHint().height() +
               layout->spacing() + margins.top() + margins.bottom());
}

QTableView *ByteViewWindow::table() const
{
    return m_table;
}

ByteViewWindow::~ByteViewWindow()
{
    // QWidget's destructor hides the table, whose scroll range then changes
    // once more: by then this window is no longer one to tell.
    disconnect(m_table->verticalScrollBar(), nullptr, this, nullptr);
}

void ByteViewWindow::openWindow()
{
    // Only the first opening places the window; later ones leave it where the operator moved it.
    if (!m_placed) {
        place();
        m_placed = true;
    }
    show();
    raise();
    activateWindow();
}

void ByteViewWindow::setPlace(QPoint position, QSize size)
{
    move(position);
    resize(size);
    m_placed = true;
}

void ByteViewWindow::place()
{
    const QScreen *where = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!where)
        return;
    // The window manager's frame and title are counted before the window
    // has one of its own: another of the program's windows has the same.
    // On a screen too small for the designed size the window takes what
    // the screen leaves, and its table scrolls to every column.
    const QMargins frame = frameEstimate();
    const QRect available = where->availableGeometry();
    const QRect room = available.marginsRemoved(frame);
    resize(std::min(width(), room.width()), std::min(height(), room.height()));
    // A window's position is its frame's.
    QRect framed(QPoint(), size().grownBy(frame));
    framed.moveCenter(available.center());
    move(framed.topLeft());
}

void ByteViewWindow::fitColumns()
{
    // The room the columns have once the rows fill the table and its bar
    // shows, so that the form does not change when it comes.
    const int room =
        m_table->width() - 2 * m_table->frameWidth() - m_table->verticalScrollBar()->sizeHint().width();
    const bool narrow = std::accumulate(m_usualWidths.cbegin(), m_usualWidths.cend(), 0) > room;
    if (narrow == m_narrow)
        return;
    // The widths the operator set by hand give way to the new form's.
    m_narrow = narrow;
    m_model->setHexGrouped(narrow);
    setColumnWidths(narrow ? m_narrowWidths : m_usualWidths);
}

void ByteViewWindow::setColumnWidths(const ColumnWidths &widths)
{
    QHeaderView *columns = m_table->horizontalHeader();
    for (int c = 0; c < ByteTableModel::ColumnCount; ++c)
        columns->resizeSection(c, widths[c]);
}

QMargins ByteViewWindow::frameEstimate() const
{
    if (const QWindow *own = windowHandle(); own && !own->frameMargins().isNull())
        return own->frameMargins();
    for (const QWindow *other : QGuiApplication::topLevelWindows()) {
        if (other->isVisible() && other->type() == Qt::Window && !other->frameMargins().isNull())
            return other->frameMargins();
    }
    return {};
}

void ByteViewWindow::copySelection()
{
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    // With nothing selected the clipboard keeps what it had.
    if (rows.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_model->rowsText(rows));
}

void ByteViewWindow::rowsForgotten(const QModelIndex &, int first, int last)
{
    m_table->setForgetting(false);
    // The bar's value is the row at the top of the view.
    const int gone = last - first + 1;
    if (!m_follower->following() && m_table->verticalScrollBar()->value() < gone)
        m_placeGone = true;
    m_keepingPlace = true;
    m_follower->contentGoneAbove(gone);
    m_keepingPlace = false;
}

void ByteViewWindow::showForgotten()
{
    const ByteLog &log = m_model->log();
    if (log.forgottenBytes() == 0) {
        m_note->clear();
        return;
    }
    const QString note = m_placeGone
        ? tr("表示していた行は消えました。残っている最も古い行を表示しています。"
             "これより前の %1 バイトは消えました (保持するのは最新の %2 までです)")
        : tr("これより前の %1 バイトは消えました (保持するのは最新の %2 までです)");
    m_note->setText(note.arg(countText(log.forgottenBytes()), boundText(log.bound())));
}

void ByteViewWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up at once, so rows logged while the window was hidden are there without waiting for
    // the next byte.
    m_model->setLive(true);
}

void ByteViewWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model->setLive(false);
}
