#pragma once

#include <QString>

// Tells the operator something: a modal box with a single OK button, titled
// `title`, or "Korvela" without one. The call returns at once, the box on
// the screen; the windows take no input until it is dismissed, while the
// program goes on. The windows get one from the program; tests give one that
// records.
class Notifier
{
public:
    virtual ~Notifier() = default;
    virtual void message(const QString &text, const QString &title = QString()) = 0;
    // Tells the operator something without holding up the windows: the box
    // stays until dismissed while the operator goes on working. A notifier
    // without such a box shows it as a message.
    virtual void notice(const QString &text) { message(text); }
};
