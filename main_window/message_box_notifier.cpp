#include "main_window/message_box_notifier.h"

#include <QMessageBox>

void MessageBoxNotifier::message(const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QStringLiteral("Korvela") : title, text,
                    QMessageBox::Ok, m_parent);
    box.exec();
}
