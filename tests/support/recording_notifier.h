#pragma once

#include "platform/notifier.h"

#include <QStringList>

// Records every message and notice instead of showing a box.
class RecordingNotifier final : public Notifier
{
public:
    void message(const QString &text, const QString &title = QString()) override
    {
        texts << text;
        titles << title;
    }
    void notice(const QString &text) override { notices << text; }

    QStringList texts;
    QStringList titles;
    QStringList notices;
};
