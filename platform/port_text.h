#pragma once

#include "platform/result.h"

#include <QString>

// The operator's messages about the serial port, composed from a failure's
// cause, the device's name and the system's reason. The main window and the
// file dialog both tell of a closed or lost port, or of an output that
// failed, in these same words.

// A command needs the port while it is closed.
QString portClosedText(const QString &device);

// The line was lost for `reason`; says whether it will be opened again.
QString portLostText(const QString &device, const QString &reason);

// An output or a line setting that failed.
QString portFailureText(const QString &device, const Failure &failure);
