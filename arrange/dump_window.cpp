#include "arrange/dump_window.h"

#include "platform/twips.h"

#include <QPlainTextEdit>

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
    setObjectName(QString::fromLatin1(kNames.window));
    setWindowTitle(QStringLiteral("binery data"));

    const qreal dpi = logicalDpiY();

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QString::fromLatin1(kNames.text));
    m_text->setGeometry(twipsRect(kText, dpi));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    const QRect window = twipsRect(kWindow, dpi);
    move(window.topLeft());
    resize(window.size());
}

void DumpWindow::showArranged(const QString &text)
{
    m_text->setPlainText(text);
    show();
    raise();
    activateWindow();
}
