#pragma once

#include <QString>

#include <optional>

// The speed a terminal runs at as the kernel holds it, read through termios2
// with the kernel's own header (asm/termbits.h), not the program's: the
// rates in bits per second, and whether its speed code is BOTHER, a rate
// without a code of its own.
struct LineSpeed {
    unsigned output = 0;
    unsigned input = 0;
    bool inBits = false;
};

std::optional<LineSpeed> lineSpeedOf(int fd);
// The same for the terminal at `path` (the far end of a device's line).
std::optional<LineSpeed> lineSpeedAt(const QString &path);
