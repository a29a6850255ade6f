#pragma once

#include <QPushButton>

// A button for the dialog's narrow upright strips, too narrow for a line of
// Japanese: its caption stands upright, one character to a line, drawn with
// the lines set as close as the characters' own height allows, since the
// font's full line spacing would let the longer captions run past the
// button's ends. A caption in letters is turned on its side ("turned"
// property). The caption as written is its "caption" property and its
// accessible name.
class UprightButton : public QPushButton
{
    Q_OBJECT

public:
    UprightButton(const QString &caption, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
