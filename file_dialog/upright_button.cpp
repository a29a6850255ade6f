#include "file_dialog/upright_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

QString uprightCaption(QStringView caption)
{
    QString shown;
    for (QChar c : caption) {
        if (!shown.isEmpty())
            shown += u'\n';
        shown += c;
    }
    return shown;
}

} // namespace

UprightButton::UprightButton(const QString &caption, QWidget *parent)
    : QPushButton(uprightCaption(caption), parent)
{
    setProperty("caption", caption);
    setAccessibleName(caption);
}

void UprightButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QStringList lines = text().split(u'\n');
    const QFontMetricsF metrics(font());
    const qreal margin = 2;
    const qreal room = height() - 2 * margin;
    const qreal step = std::min(metrics.height(), room / lines.size());
    qreal y = margin + (room - step * lines.size()) / 2;
    for (const QString &line : lines) {
        const QRect box = QRectF(0, y, width(), step).toAlignedRect();
        painter.drawItemText(box, Qt::AlignCenter | Qt::TextDontClip, palette(), isEnabled(), line,
                             QPalette::ButtonText);
        y += step;
    }
}
