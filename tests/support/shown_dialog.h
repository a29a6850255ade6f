#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

// The dialog or box of type T that the program has put on the screen, among
// the top-level windows, once one is shown; null when none came within a few
// seconds. The program opens its questions and boxes and goes on, so a test
// answers them here, through the box itself.
template <typename T> T *shownDialog()
{
    T *found = nullptr;
    const auto look = [&found] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<T *>(window); dialog && dialog->isVisible()) {
                found = dialog;
                return true;
            }
        }
        return false;
    };
    if (!QTest::qWaitFor(look, 5000))
        return nullptr;
    return found;
}
