#pragma once

#include <QByteArray>

// The simulated device's built-in memory image, worked out here on its own so
// that the tests check what the device sends against it: 65,536 bytes, byte i
// being (i*7 + i/256) & 0xFF. DUMP sends it as text, BIN n its first n bytes.
QByteArray deviceSampleImage();
