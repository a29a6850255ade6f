#pragma once

#include <QRect>
#include <QtMath>

// Window places and sizes are given in twips (1/1440 inch): 15 to a pixel at
// 96 dpi, scaled with the screen's dots per inch. Each window takes its dpi
// once, from QWidget::logicalDpiY(), which holds a value even before the
// window is on a screen.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

inline int twipsToPixels(int twips, qreal dpi)
{
    return qRound(twips * dpi / 1440.0);
}

inline QRect twipsRect(const Place &place, qreal dpi)
{
    return QRect(twipsToPixels(place.left, dpi), twipsToPixels(place.top, dpi),
                 twipsToPixels(place.width, dpi), twipsToPixels(place.height, dpi));
}
