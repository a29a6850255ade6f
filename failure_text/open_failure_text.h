#pragma once

#include "platform/result.h"

#include <QString>

// The port would not open: names the device and the reason, and, for a
// permission or a port held by someone else, what the operator can do.
QString openFailureText(const QString &device, const Failure &failure);

// Why the port would not open, as the part after the device's name: the
// system's reason, or what the path leads to in place of a line.
QString openFailureReason(const Failure &failure);

// What the operator can do about a port that would not open, for the causes
// that have a remedy (two blank lines first); empty for the others. For a
// permission, it goes by the device's group as the failure names it; for a
// busy port, it names the program that holds it where the lock file says.
QString openFailureHint(const Failure &failure);

// Another port was chosen but would not open: the port that was open, `kept`,
// stays open.
QString otherPortRefusedText(const QString &device, const Failure &failure, const QString &kept);

// A lost port's device came back but would not open; the port waits for it.
QString returnRefusedText(const QString &device, const Failure &failure);
