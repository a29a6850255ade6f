#pragma once

#include "platform/notifier.h"

#include <QStringList>

// Records every message instead of showing a box.
class RecordingNotifier final : public Notifier
{
public:
    void message(const QString &text, const QString &title = QString()) override
    {
        texts << text;
        titles << title;
    }

    QStringList texts;
    QStringList titles;
};
