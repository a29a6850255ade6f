#pragma once

class QWidget;

// Ends the program on SIGTERM, SIGINT and SIGHUP the way closing its main
// window does ("終了"): the port is closed, its lock file removed and the
// program leaves with status 0. The signal only wakes the event loop, which
// then closes the window, so nothing runs inside the signal handler but a
// write to a pipe.
void quitOnSignals(QWidget &mainWindow);
