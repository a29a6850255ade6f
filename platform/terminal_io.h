#pragma once

struct termios;

// A line's termios written and read through the kernel's termios2, which
// carries the speeds as numbers of bits per second: the one way to run a
// line at a rate without a speed code of its own (31250, 250000), and to
// read back the rate a line runs at whatever it is.

// Writes `tio` to the line at `fd` in one request, its speed `baud` bits per
// second (tio's speed code, or kSpeedInBits for a rate without one). 0, or
// the errno.
int writeTerminal(int fd, const termios &tio, int baud);

// The line's termios and the rate its output runs at. 0, or the errno.
int readTerminal(int fd, termios &tio, int &baud);
