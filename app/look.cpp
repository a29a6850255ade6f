#include "app/look.h"

#include "platform/twips.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOption>
#include <QTreeView>
#include <QWidget>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// The caption starts this far in from the frame's left edge, with a gap of
// kCaptionGap on either side where the border line is broken. The caption's
// text then lines up with the options placed 120 twips inside the frame.
constexpr int kCaptionIndent = 6;
constexpr int kCaptionGap = 2;
// The etched border: a shadow line and a light line inside it.
constexpr int kFrameWidth = 2;

// Indicator sizes in twips: an option's indicator fits the shortest options
// (180 twips high), the check box's is the classic 13 pixels at 96 dpi.
constexpr int kOptionIndicator = 180;
constexpr int kCheckIndicator = 195;

qreal dpiOf(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

class ClassicStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return twipsToPixels(kOptionIndicator, dpiOf(widget));
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return twipsToPixels(kCheckIndicator, dpiOf(widget));
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox))
            return QProxyStyle::subControlRect(control, option, sub, widget);

        const QRect r = box->rect;
        const int captionHeight = box->fontMetrics.height();
        const int half = box->text.isEmpty() ? 0 : captionHeight / 2;
        switch (sub) {
        case SC_GroupBoxFrame:
            return r.adjusted(0, half, 0, 0);
        case SC_GroupBoxLabel: {
            if (box->text.isEmpty())
                return {};
            const int width = box->fontMetrics.horizontalAdvance(box->text) + 2 * kCaptionGap;
            return visualRect(box->direction, r,
                              QRect(r.left() + kCaptionIndent, r.top(),
                                    std::min(width, r.width() - 2 * kCaptionIndent), captionHeight));
        }
        case SC_GroupBoxContents: {
            const int top = box->text.isEmpty() ? kFrameWidth : captionHeight;
            return r.adjusted(kFrameWidth, top, -kFrameWidth, -kFrameWidth);
        }
        default:
            return QProxyStyle::subControlRect(control, option, sub, widget);
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRect frame = subControlRect(CC_GroupBox, box, SC_GroupBoxFrame, widget);
        const QRect label = subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, widget);

        painter->save();
        if (label.isValid())
            painter->setClipRegion(QRegion(box->rect).subtracted(label), Qt::IntersectClip);
        qDrawShadeRect(painter, frame, box->palette, true, 1, 0);
        painter->restore();

        if (label.isValid()) {
            drawItemText(painter, label.adjusted(kCaptionGap, 0, -kCaptionGap, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, box->palette,
                         box->state & State_Enabled, box->text, QPalette::WindowText);
        }
    }

    // A push button's caption that does not fit on one line is wrapped at
    // word boundaries and the lines centred, as the classic buttons do.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (element == CE_PushButtonLabel && button && button->icon.isNull() &&
            !(button->features & QStyleOptionButton::HasMenu) &&
            button->fontMetrics.horizontalAdvance(button->text) > button->rect.width()) {
            drawItemText(painter, button->rect, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                         button->palette, button->state & State_Enabled, button->text, QPalette::ButtonText);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// Gives the toolkit's own file chooser room for what its columns show: Qt
// sizes the size and date columns for short English texts, and cuts a
// size in bytes or a date in the middle ("1,…es"). Each chooser is fitted
// as it is shown, its columns only ever widened (the operator may have
// widened them further, and the toolkit keeps that), the chooser as much
// wider as they grew, within its screen.
class ChooserRoom final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *chooser = qobject_cast<QFileDialog *>(watched))
                fit(*chooser);
        }
        return false;
    }

private:
    static void fit(QFileDialog &chooser)
    {
        auto *details = chooser.findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!details)
            return;
        QHeaderView *header = details->header();
        const QFontMetrics metrics(details->font());
        const QLocale locale = QLocale::system();
        // The longest texts of each column, as QFileSystemModel writes them:
        // sizes below the next unit, a date late in a year.
        const QStringList sizes{locale.formattedDataSize(1023), locale.formattedDataSize(1023 * 1024 + 1000),
                                locale.formattedDataSize(qint64(999) * 1024 * 1024 * 1024)};
        const QDateTime late(QDate(2000, 12, 28), QTime(23, 58, 58));
        const QStringList dates{locale.toString(late, QLocale::ShortFormat)};
        // The room a cell takes around its text: the margins and the
        // header's sort indicator.
        const int pad = 4 * metrics.horizontalAdvance(u'0');
        int grown = 0;
        for (const auto &[column, texts] : {std::pair{1, sizes}, std::pair{3, dates}}) {
            if (column >= header->count())
                continue;
            int wanted =
                metrics.horizontalAdvance(details->model()->headerData(column, Qt::Horizontal).toString()) +
                pad;
            for (const QString &text : texts)
                wanted = std::max(wanted, metrics.horizontalAdvance(text) + pad);
            const int now = header->sectionSize(column);
            if (now < wanted) {
                header->resizeSection(column, wanted);
                grown += wanted - now;
            }
        }
        const QScreen *screen = chooser.screen();
        const int widest = screen ? screen->availableGeometry().width() : chooser.width() + grown;
        chooser.resize(std::min(chooser.width() + grown, std::max(chooser.width(), widest)),
                       chooser.height());
    }
};

} // namespace

QFont interfaceFont()
{
    QFont font;
    // VL PGothic has a 12-pixel line at 9 points and 96 dpi, the height the
    // shortest options are designed for; Noto Sans CJK JP, the system's
    // Japanese font, stands in where it is missing.
    font.setFamilies({QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSize(9);
    return font;
}

void installClassicLook()
{
    QApplication::setStyle(new ClassicStyle);
    QApplication::setFont(interfaceFont());
    qApp->installEventFilter(new ChooserRoom(qApp));
}
