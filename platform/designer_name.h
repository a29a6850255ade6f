#pragma once

#include <QString>

// A control's designer name (Form1, Command3, Text1) as its objectName: the
// windows' tables hold the names as plain ASCII text.
inline QString nameOf(const char *designerName)
{
    return QString::fromLatin1(designerName);
}
