/*
 * Passes calls straight to the window it refers to and caches nothing, so that window must outlive
 * this host.
 */
#include "app/main_window_host.h"

#include "main_window/main_window.h"

#include <utility>

QString MainWindowHost::text()
{
    return m_window.textAreaText();
}

void MainWindowHost::setText(QString text)
{
    m_window.setTextAreaText(std::move(text));
}

QByteArray MainWindowHost::captured() const
{
    return m_window.capture().captured();
}

bool MainWindowHost::isEnding() const
{
    return m_window.isEnding();
}
