#pragma once

#include <QWidget>

class QPlainTextEdit;

// The "binery data" window: shows the arranged dump in its text box. There is
// one of it for the whole run; arranging again refills the same window.
class Form2 : public QWidget
{
    Q_OBJECT

public:
    explicit Form2(QWidget *parent = nullptr);

    void showArranged(const QString &text);

    QPlainTextEdit *text1() const { return m_text1; }

private:
    QPlainTextEdit *m_text1 = nullptr;
};
