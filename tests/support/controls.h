#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The control of a window by its designer name (its objectName). A test that
// names a control the window does not have stops at once, naming both: there
// is nothing further to check on a window built differently.
template <typename T> T *control(const QObject &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s in %s", name, qPrintable(window.objectName()));
    return found;
}
