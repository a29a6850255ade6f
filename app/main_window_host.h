#pragma once

#include "file_dialog/dialog_host.h"

class MainWindow;

// The main window as the file dialog's host: its text area, its capture and
// its ending.
class MainWindowHost final : public DialogHost
{
public:
    explicit MainWindowHost(MainWindow &window) : m_window(window) { }

    QString text() override;
    void setText(QString text) override;
    QByteArray captured() const override;
    bool isEnding() const override;

private:
    MainWindow &m_window;
};
