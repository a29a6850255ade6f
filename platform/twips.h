#pragma once

#include <QRect>
#include <QtMath>

// Window places and sizes are given in twips (1/1440 inch): 15 to a pixel at
// 96 dpi, scaled with the screen's dots per inch.
inline int TwipsToPixels(int twips, qreal dpi)
{
    return qRound(twips * dpi / 1440.0);
}

inline QRect TwipsRect(int left, int top, int width, int height, qreal dpi)
{
    return QRect(TwipsToPixels(left, dpi), TwipsToPixels(top, dpi), TwipsToPixels(width, dpi),
                 TwipsToPixels(height, dpi));
}
