#pragma once

#include <QByteArray>
#include <QString>

// What the file dialog needs of the window it serves: the text area's text to
// save and to replace, the captured bytes to save and whether the program is
// ending. The program hands the dialog one.
class DialogHost
{
public:
    virtual ~DialogHost() = default;

    // The text area's text, with CR LF at every line break.
    virtual QString text() = 0;
    // Replaces the text area's text; CR LF, CR and LF each become a break.
    virtual void setText(QString text) = 0;
    // The captured bytes, as many as the capture counts.
    virtual QByteArray captured() const = 0;
    // True once "終了" has started to end the program.
    virtual bool isEnding() const = 0;
};
