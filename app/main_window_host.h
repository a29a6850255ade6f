#pragma once

#include "file_dialog/dialog_host.h"

class MainWindow;

// The main window as the file dialog's host: its text area, its capture, its
// ending and its file command.
class MainWindowHost final : public DialogHost
{
public:
    explicit MainWindowHost(MainWindow &window) : m_window(window) { }

    QString text() override;
    void setText(QString text) override;
    QByteArray captured() const override;
    bool isEnding() const override;
    void setFileCommandEnabled(bool enabled) override;

private:
    MainWindow &m_window;
};
