#pragma once

#include <QSignalSpy>
#include <QTimer>

// Waits for a zero timer started now. The event loop runs it only after the
// events already posted and after the notifiers already ready, so whatever
// an object had queued when this is called has run once it returns true.
// Used where the thing that could still report has closed its notifiers
// (a port that is closed), so that nothing can come later.
inline bool eventLoopTurned()
{
    QTimer marker;
    marker.setSingleShot(true);
    QSignalSpy fired(&marker, &QTimer::timeout);
    marker.start(0);
    return fired.wait(5000);
}
