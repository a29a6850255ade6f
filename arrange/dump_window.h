#pragma once

#include <QWidget>

class QPlainTextEdit;

// The "binery data" window: shows the arranged dump in its text box. There is
// one of it for the whole run; arranging again refills the same window.
class DumpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit DumpWindow(QWidget *parent = nullptr);

    void showArranged(const QString &text);

    QPlainTextEdit *textBox() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *m_text = nullptr;
    // The text box's place and the window's size as designed.
    QRect m_textPlace;
    QSize m_designedSize;
};
