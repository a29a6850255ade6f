/*
 * Builds a top-level window with one text box, both placed from twips at the screen's resolution,
 * and refills that box each time a dump is shown. The box has no layout, so it keeps its size when
 * the window is resized.
 */
#include "arrange/form2.h"

#include "platform/twips.h"

#include <QPlainTextEdit>
#include <QScreen>

Form2::Form2(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("binery data"));

    const QScreen *screen = this->screen();
    // With no screen, 96 dpi makes 15 twips one pixel.
    const qreal dpi = screen ? screen->logicalDotsPerInch() : 96.0;

    // The band of 480 twips above the text box is empty in the design.
    m_text1 = new QPlainTextEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(TwipsRect(120, 480, 4215, 5295, dpi));
    m_text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    const QRect window = TwipsRect(4770, 4020, 4605, 5925, dpi);
    move(window.topLeft());
    resize(window.size());
}

void Form2::showArranged(const QString &text)
{
    m_text1->setPlainText(text);
    show();
    // show() leaves an already visible window where it is, so it is also brought to the front.
    raise();
    activateWindow();
}
