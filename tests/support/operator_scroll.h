#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>

// The ways an operator scrolls a view, as the events the view hears: the
// wheel over its contents, its keys, the bar's trough and its slider.
enum class OperatorScroll {
    WheelUp,
    PageUpKey,
    CtrlHomeKey,
    TroughAboveSlider,
    SliderDraggedUp,
    WheelToEnd,
    CtrlEndKey,
    SliderDraggedToEnd,
};

namespace operator_scroll {

// Turns of the wheel over the view's contents, one event each: up for a
// positive count.
inline void wheel(QAbstractScrollArea &area, int notches)
{
    QWidget *viewport = area.viewport();
    const QPointF at = QRectF(viewport->rect()).center();
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }
}

// Where a part of the bar is drawn, in the bar.
inline QRect barPart(QScrollBar &bar, QStyle::SubControl part)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    if (bar.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
}

inline void dragSlider(QScrollBar &bar, int toY)
{
    const QPoint from = barPart(bar, QStyle::SC_ScrollBarSlider).center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(&bar, QPoint(from.x(), (from.y() + toY) / 2));
    QTest::mouseMove(&bar, QPoint(from.x(), toY));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(from.x(), toY));
}

} // namespace operator_scroll

// Scrolls `area` up, or back to its end, as the operator would.
inline void scrollAsOperator(QAbstractScrollArea &area, OperatorScroll way)
{
    using namespace operator_scroll;
    QScrollBar &bar = *area.verticalScrollBar();
    const QRect groove = barPart(bar, QStyle::SC_ScrollBarGroove);
    switch (way) {
    case OperatorScroll::WheelUp:
        wheel(area, 1);
        break;
    case OperatorScroll::PageUpKey:
        QTest::keyClick(&area, Qt::Key_PageUp);
        break;
    case OperatorScroll::CtrlHomeKey:
        QTest::keyClick(&area, Qt::Key_Home, Qt::ControlModifier);
        break;
    case OperatorScroll::TroughAboveSlider:
        QTest::mouseClick(&bar, Qt::LeftButton, {}, barPart(bar, QStyle::SC_ScrollBarSubPage).center());
        break;
    case OperatorScroll::SliderDraggedUp:
        dragSlider(bar, groove.top() + groove.height() / 2);
        break;
    case OperatorScroll::WheelToEnd:
        // A notch at a time until the bar is at its end: the range grows on
        // the way as the view lays out paragraphs it counted as one line.
        for (int turns = 0; bar.value() < bar.maximum() && turns < 10000; ++turns)
            wheel(area, -1);
        break;
    case OperatorScroll::CtrlEndKey:
        QTest::keyClick(&area, Qt::Key_End, Qt::ControlModifier);
        break;
    case OperatorScroll::SliderDraggedToEnd:
        dragSlider(bar, groove.bottom() + 10);
        break;
    }
}
