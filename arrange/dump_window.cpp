#include "arrange/dump_window.h"

#include "platform/designer_name.h"
#include "platform/twips.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QtMath>

namespace {

// The designer's name of the window and of its text box, given to each as its
// objectName: the one place those names stand.
struct ControlNames {
    const char *window, *text;
};
constexpr ControlNames kNames{"Form2", "Text1"};

constexpr Place kWindow{4770, 4020, 4605, 5925};
// The band of 480 twips above the text box is empty in the design.
constexpr Place kText{120, 480, 4215, 5295};

} // namespace

DumpWindow::DumpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(nameOf(kNames.window));
    setWindowTitle(tr("binery data"));

    const qreal dpi = logicalDpiY();

    m_textPlace = twipsRect(kText, dpi);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(nameOf(kNames.text));
    m_text->setGeometry(m_textPlace);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on instead of putting a tab into the dump.
    m_text->installEventFilter(this);

    const QRect window = twipsRect(kWindow, dpi);
    m_designedSize = window.size();
    move(window.topLeft());
    resize(m_designedSize);
    // Smaller than designed, the box gives up width down to half of its own
    // and height down to three lines above its scroll bar.
    const int frames = 2 * m_text->frameWidth() + 2 * qCeil(m_text->document()->documentMargin());
    const QSize least(m_textPlace.width() / 2,
                      3 * m_text->fontMetrics().lineSpacing() + frames +
                          m_text->horizontalScrollBar()->sizeHint().height());
    setMinimumSize(m_designedSize - m_textPlace.size() + least);
}

void DumpWindow::resizeEvent(QResizeEvent *event)
{
    // The box takes all the window has beyond its design, to the right and
    // down; the band above it stays as designed.
    QWidget::resizeEvent(event);
    const QSize beyond = event->size() - m_designedSize;
    m_text->setGeometry(QRect(m_textPlace.topLeft(), (m_textPlace.size() + beyond).expandedTo(QSize(0, 0))));
}

bool DumpWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Tab and Shift+Tab go on through the window, as from any control; the
    // box is the window's only one, so the focus stays, and no tab goes in.
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DumpWindow::showArranged(const QString &text)
{
    m_text->setPlainText(text);
    show();
    raise();
    activateWindow();
}
