#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

// The main window's client: every control stays at its designed place, and
// one of them, the text area, takes whatever the client has beyond its
// designed size to the right and down. A client lower than designed takes
// the height from the text area, down to the text area's least height; the
// client is never smaller than that, so a window smaller still scrolls it.
class FormClient : public QWidget
{
    Q_OBJECT

public:
    explicit FormClient(QWidget *parent = nullptr) : QWidget(parent) { }

    // `growing` stands at `place` while the client is `designedSize`, and
    // keeps at least `leastHeight` when the client is lower.
    void setGrowing(QWidget *growing, const QRect &place, const QSize &designedSize, int leastHeight);

    QSize sizeHint() const override { return m_designedSize; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_growing = nullptr;
    QRect m_place;
    QSize m_designedSize;
    int m_leastHeight = 0;
};
