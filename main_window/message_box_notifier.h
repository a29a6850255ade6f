#pragma once

#include "platform/notifier.h"

class QWidget;

// Messages as modal boxes with an OK button and no icon, titled "Korvela"
// unless a title is given.
class MessageBoxNotifier final : public Notifier
{
public:
    explicit MessageBoxNotifier(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    void message(const QString &text, const QString &title = QString()) override;

private:
    QWidget *m_parent = nullptr;
};
