#pragma once

#include <QList>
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

// The named controls under `parent` (a window, or the main window's form
// client), its status bar's fields among them: not Qt's own inner parts
// (named "qt_…"), not the form client that holds the main window's controls,
// not menus and other windows of their own. A template, so that a test
// without widgets can include this header.
template <typename Widget> QList<Widget *> namedControls(const Widget &parent)
{
    QList<Widget *> out;
    for (Widget *w : parent.template findChildren<Widget *>()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")) &&
            name != QLatin1String("Form1Client") && !w->isWindow())
            out << w;
    }
    return out;
}
