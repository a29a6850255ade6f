#pragma once

#include <QRect>

class QWidget;

// Where a window's frame goes on a screen whose area for windows is
// `available`: where it is, when it lies inside; moved in no further than it
// must, when part of it would be off the area; and no larger than the area.
// An empty area (no screen known) leaves the frame where it is.
QRect frameOnScreen(const QRect &frame, const QRect &available);

// Keeps `window` inside its screen's area for windows: each time it is
// shown, and again once the window system has put its frame around it. A
// window that is too large for the area is made smaller, below its minimum
// size where it must; a window whose form cannot give way scrolls it.
void keepOnScreen(QWidget &window);

// Keeps `window` above `owner` while it is open, whichever of the two is
// active: it becomes a dialog's kind of window, and each time it is shown
// the owner's window becomes its transient parent. Neither window owns the
// other.
void keepAbove(QWidget &window, QWidget &owner);
