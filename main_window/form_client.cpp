/*
 * Sizes one widget from the client's own size: setGrowing records the design, and each resize
 * computes the geometry afresh from it, so earlier resizes leave no trace.
 */
#include "main_window/form_client.h"

#include <QResizeEvent>

#include <algorithm>

void FormClient::setGrowing(QWidget *growing, const QRect &place, const QSize &designedSize, int leastHeight)
{
    m_growing = growing;
    m_place = place;
    m_designedSize = designedSize;
    // Capped at the designed height, so minimumSizeHint never exceeds the designed size.
    m_leastHeight = std::min(leastHeight, place.height());
    updateGeometry();
}

QSize FormClient::minimumSizeHint() const
{
    return m_designedSize - QSize(0, m_place.height() - m_leastHeight);
}

void FormClient::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_growing)
        return;
    const QSize beyond = event->size() - m_designedSize;
    m_growing->setGeometry(m_place.x(), m_place.y(), std::max(m_place.width() + beyond.width(), 0),
                           std::max(m_place.height() + beyond.height(), m_leastHeight));
}
