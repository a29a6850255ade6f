#include "main_window/line_status_bar.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// The counts show this long after the last change, and at least this often
// while changes keep coming.
constexpr std::chrono::milliseconds kCountQuiet{10};
constexpr std::chrono::milliseconds kCountInterval{100};
constexpr int kFieldSpacing = 12;

QString flowSummary(FlowControl handshaking)
{
    switch (handshaking) {
    case FlowControl::XonXoff:
        return QStringLiteral("XON/XOFF");
    case FlowControl::RtsCts:
        return QStringLiteral("RTS/CTS");
    case FlowControl::RtsCtsXonXoff:
        return QStringLiteral("XON/XOFF+RTS/CTS");
    case FlowControl::None:
        break;
    }
    return QCoreApplication::translate("LineStatusBar", "フロー無し");
}

QString stateText(PortState state)
{
    switch (state) {
    case PortState::Open:
        return QCoreApplication::translate("LineStatusBar", "開いています");
    case PortState::WaitingForReturn:
        return QCoreApplication::translate("LineStatusBar", "切断: 戻るのを待っています");
    case PortState::CannotOpen:
        return QCoreApplication::translate("LineStatusBar", "開けません");
    case PortState::Closed:
        break;
    }
    return QCoreApplication::translate("LineStatusBar", "閉じています");
}

// A field that gives way when the window is narrow: it asks for its whole
// text but takes less, ending its text with "…", so the bar never makes the
// window wider than its design. The whole text stays the label's text, for
// assistive tools and for copying.
class FieldLabel final : public QLabel
{
public:
    explicit FieldLabel(QWidget *parent) : QLabel(parent) { }

    QSize minimumSizeHint() const override
    {
        const QMargins m = contentsMargins();
        return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
                QLabel::minimumSizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect room = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

// A note over the bar's rows: a line of its text to a row, each shortened in
// its middle (a path keeps its file's name) where it does not fit.
class NoteLabel final : public QLabel
{
public:
    explicit NoteLabel(QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("lineNote"));
        // The rows' height is the fields'; a note never makes the bar grow.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect room = contentsRect();
        const QStringList lines = text().split(u'\n');
        const int spacing = fontMetrics().lineSpacing();
        int top = room.top() + std::max(0, (room.height() - int(lines.size()) * spacing) / 2);
        for (const QString &line : lines) {
            const QRect row(room.left(), top, room.width(), spacing);
            style()->drawItemText(&painter, row, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                                  fontMetrics().elidedText(line, Qt::ElideMiddle, room.width()),
                                  foregroundRole());
            top += spacing;
        }
    }
};

// A field of one of the bar's rows. `gives` is for the fields of any length
// (a path, a file's name): those give way first, the short fields keeping
// their texts for as long as they can.
QLabel *addField(QWidget &fields, QHBoxLayout &row, const char *name, bool gives = false)
{
    auto *label = new FieldLabel(&fields);
    label->setObjectName(QString::fromLatin1(name));
    if (gives)
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row.addWidget(label, gives ? 100 : 0);
    return label;
}

} // namespace

QString lineSummary(const LineState &line)
{
    const LineSettings &s = line.settings;
    return QStringLiteral("%1 %2%3%4 %5")
        .arg(s.baud)
        .arg(s.dataBits)
        .arg(QChar::fromLatin1(s.parity))
        .arg(s.stopBits)
        .arg(flowSummary(line.handshaking));
}

QString byteCountText(qint64 count)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(count);
}

QString modemLinesText(const std::optional<ModemLines> &lines)
{
    if (!lines)
        return QStringLiteral("—");
    auto line = [](const char *name, bool on) {
        return QString::fromLatin1(name) + (on ? QStringLiteral("●") : QStringLiteral("○"));
    };
    return QStringList{line("CTS", lines->cts), line("DSR", lines->dsr), line("DCD", lines->dcd),
                       line("RI", lines->ri)}
        .join(u' ');
}

LineStatusBar::LineStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("lineStatus"));
    // Two rows, so that every field fits the designed width at once: the
    // line (device, state, settings) above, what crossed it below.
    auto *fields = new QWidget(this);
    auto *rows = new QVBoxLayout(fields);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *line = new QHBoxLayout;
    auto *traffic = new QHBoxLayout;
    for (QHBoxLayout *row : {line, traffic}) {
        row->setSpacing(kFieldSpacing);
        rows->addLayout(row);
    }
    m_device = addField(*fields, *line, "lineDevice");
    m_state = addField(*fields, *line, "lineState");
    m_line = addField(*fields, *line, "lineSettings");
    // Above the bytes received, where the path gives way to it: the row of
    // what crossed the line has no room left for it.
    m_notShown = addField(*fields, *line, "lineNotShown");
    line->addStretch(1);
    m_received = addField(*fields, *traffic, "lineReceived");
    m_notShown->setToolTip(tr("送受信テキストエリアが上限に達してから表示しなかった受信文字の数 "
                              "(text Clear で表示を再開します)"));
    m_notShown->hide();
    m_sent = addField(*fields, *traffic, "lineSent");
    m_waiting = addField(*fields, *traffic, "lineWaiting");
    m_waiting->hide();
    m_modem = addField(*fields, *traffic, "modemLines");
    m_modem->setToolTip(tr("モデム入力線 (● オン、○ オフ)"));
    m_record = addField(*fields, *traffic, "lineRecord", true);
    m_record->hide();
    traffic->addStretch(1);
    m_fields = fields;
    m_note = new NoteLabel(this);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(fields);
    m_pages->addWidget(m_note);
    addWidget(m_pages, 1);
    fields->installEventFilter(this);
    m_noteTimer = new QTimer(this);
    m_noteTimer->setSingleShot(true);
    m_noteTimer->setInterval(kNoteTime);
    connect(m_noteTimer, &QTimer::timeout, this, [this] {
        m_pages->setCurrentWidget(m_fields);
        m_note->clear();
        m_note->setToolTip(QString());
    });
    m_countTimer = new QTimer(this);
    m_countTimer->setSingleShot(true);
    connect(m_countTimer, &QTimer::timeout, this, &LineStatusBar::countsDue);
    setState(PortState::Closed);
    setLine(std::nullopt);
    showCounts();
    setModemLines(std::nullopt);
}

void LineStatusBar::setDevice(const QString &device)
{
    m_device->setText(device.isEmpty() ? QStringLiteral("—") : device);
    m_device->setToolTip(device);
    fitDevice();
}

bool LineStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        fitDevice();
    return QStatusBar::eventFilter(watched, event);
}

void LineStatusBar::fitDevice()
{
    // The path gives way first (its tooltip holds it whole): it takes what
    // the state and the settings leave of the row.
    const int row = m_device->parentWidget()->width();
    // The spacing before the state, the settings and the row's end.
    int others = m_state->sizeHint().width() + m_line->sizeHint().width() + 3 * kFieldSpacing;
    if (!m_notShown->isHidden())
        others += m_notShown->sizeHint().width() + kFieldSpacing;
    m_device->setMaximumWidth(std::max(m_device->minimumSizeHint().width(), row - others));
}

void LineStatusBar::setState(PortState state, const QString &reason)
{
    m_state->setText(stateText(state));
    m_state->setToolTip(reason);
    fitDevice();
}

void LineStatusBar::setLine(const std::optional<LineState> &line)
{
    m_line->setText(line ? lineSummary(*line) : QStringLiteral("—"));
    fitDevice();
}

void LineStatusBar::setCounts(qint64 received, qint64 sent)
{
    m_receivedCount = received;
    m_sentCount = sent;
    // A read only notes its time: the timer, once running, looks at it when
    // it fires, instead of being started again for every read.
    m_countsChanged = std::chrono::steady_clock::now();
    if (!m_countTimer->isActive())
        m_countTimer->start(kCountQuiet);
}

void LineStatusBar::countsDue()
{
    using namespace std::chrono;
    const auto now = steady_clock::now();
    const auto quiet = duration_cast<milliseconds>(now - m_countsChanged);
    const auto shown = duration_cast<milliseconds>(now - m_countsShown);
    if (quiet >= kCountQuiet || shown >= kCountInterval)
        showCounts();
    else
        m_countTimer->start(std::min(kCountQuiet - quiet, kCountInterval - shown));
}

void LineStatusBar::setNotShown(qint64 characters)
{
    m_notShownCount = characters;
    if (!m_countTimer->isActive())
        m_countTimer->start();
}

void LineStatusBar::showCounts()
{
    m_countsShown = std::chrono::steady_clock::now();
    m_received->setText(tr("受信 %1 B").arg(byteCountText(m_receivedCount)));
    m_sent->setText(tr("送信 %1 B").arg(byteCountText(m_sentCount)));
    if (m_notShownCount > 0 || !m_notShown->isHidden()) {
        if (m_notShownCount > 0)
            m_notShown->setText(tr("未表示 %1 文字").arg(byteCountText(m_notShownCount)));
        else
            m_notShown->clear();
        m_notShown->setVisible(m_notShownCount > 0);
        fitDevice();
    }
}

void LineStatusBar::setModemLines(const std::optional<ModemLines> &lines)
{
    m_modem->setText(modemLinesText(lines));
}

void LineStatusBar::setWaiting(qint64 bytes)
{
    m_waiting->setText(bytes > 0 ? tr("送信待ち %1 B").arg(byteCountText(bytes)) : QString());
    m_waiting->setVisible(bytes > 0);
}

void LineStatusBar::setRecord(const QString &name, qint64 bytes)
{
    m_record->setText(tr("記録: %1  %2 B").arg(name, byteCountText(bytes)));
    m_record->show();
}

void LineStatusBar::setRecordStopped(const QString &name)
{
    m_record->setText(tr("記録中止: %1").arg(name));
    m_record->show();
}

void LineStatusBar::clearRecord()
{
    m_record->hide();
    m_record->clear();
}

void LineStatusBar::showNote(const QString &text)
{
    m_note->setText(text);
    m_note->setToolTip(text);
    m_pages->setCurrentWidget(m_note);
    m_noteTimer->start();
}

QString LineStatusBar::note() const
{
    return m_pages->currentWidget() == m_note ? m_note->text() : QString();
}

void LineStatusBar::setNoteTime(std::chrono::milliseconds time)
{
    m_noteTimer->setInterval(time);
}
