#pragma once

#include <QString>

// Tells the operator something: a modal box with a single OK button that
// returns when dismissed, titled `title`, or "Korvela" without one.
// The windows get one from the program; tests give one that records.
class Notifier
{
public:
    virtual ~Notifier() = default;
    virtual void message(const QString &text, const QString &title = QString()) = 0;
    // Tells the operator something without holding up the window: the box
    // stays until dismissed while the program goes on. A notifier without
    // such a box shows it as a message.
    virtual void notice(const QString &text) { message(text); }
};
