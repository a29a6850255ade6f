#include "main_window/message_box_notifier.h"

#include <QMessageBox>

void MessageBoxNotifier::message(const QString &text, const QString &title)
{
    // Shown and left to the event loop: the box goes when dismissed, and
    // the windows under it take no input meanwhile.
    auto *box = new QMessageBox(QMessageBox::NoIcon, title.isEmpty() ? QStringLiteral("Korvela") : title,
                                text, QMessageBox::Ok, m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void MessageBoxNotifier::notice(const QString &text)
{
    // A notice still on the screen shows the newer text instead of a second
    // box piling up beside it.
    if (!m_notice) {
        m_notice =
            new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Korvela"), text, QMessageBox::Ok, m_parent);
        m_notice->setAttribute(Qt::WA_DeleteOnClose);
        m_notice->setWindowModality(Qt::NonModal);
    } else {
        m_notice->setText(text);
    }
    m_notice->show();
    m_notice->raise();
}
