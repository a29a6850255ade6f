#pragma once

#include "platform/notifier.h"

#include <QPointer>

class QMessageBox;
class QWidget;

// Messages as modal boxes with an OK button and no icon, titled "Korvela"
// unless a title is given, each shown and left to the event loop; notices as
// one such box that does not block the windows.
class MessageBoxNotifier final : public Notifier
{
public:
    explicit MessageBoxNotifier(QWidget *parent = nullptr) : m_parent(parent) { }
    void setParent(QWidget *parent) { m_parent = parent; }
    void message(const QString &text, const QString &title = QString()) override;
    void notice(const QString &text) override;

private:
    QWidget *m_parent = nullptr;
    QPointer<QMessageBox> m_notice;
};
