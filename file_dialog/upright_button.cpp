#include "file_dialog/upright_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

// Japanese stands upright one character to a line; a caption in letters
// (a translation) is turned on its side instead, reading upwards, as words
// on a narrow strip are.
bool turned(QStringView caption)
{
    return std::any_of(caption.begin(), caption.end(),
                       [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); });
}

QString uprightCaption(QStringView caption)
{
    if (turned(caption))
        return caption.toString();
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
    setProperty("turned", turned(caption));
    setAccessibleName(caption);
}

void UprightButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    if (property("turned").toBool()) {
        // Turned a quarter to the left: the strip's height is the line's
        // width; a caption longer than that wraps at its spaces.
        painter.translate(0, height());
        painter.rotate(-90);
        const QRect box(2, 0, height() - 4, width());
        painter.drawItemText(box, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), text(),
                             QPalette::ButtonText);
        return;
    }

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
