#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>

// Reading and writing a test's end of a line, a non-blocking descriptor.
// Nothing waits without a limit.

// Writes all of `bytes`, waiting up to five seconds each time the line is full.
bool writeAllTo(int fd, QByteArrayView bytes);
// Reads until `count` bytes came or `timeout` passed.
QByteArray readFrom(int fd, qsizetype count, std::chrono::milliseconds timeout);
// Whatever is waiting now, without waiting.
QByteArray readWaiting(int fd);
