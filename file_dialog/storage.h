#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

class Notifier;

// Saving and loading for the file dialog, without any window. Each returns
// success, else the failure (fileFailureText() tells it with the path); a
// failure leaves the file and the text area as they were.

// "保存": the text area's text (CR LF at each break) in code page 932, in place
// of whatever the file held. A text with characters that code page 932 cannot
// carry is refused whole (Unmappable, with those characters), and nothing is
// written.
Result saveText(const QString &path, const QString &text);

// The largest file "入力" takes: 256 MiB. The text area costs about 3 bytes of
// memory per byte of a Japanese text, 4 for plain ASCII and up to 5.5 for very
// short lines while it takes the text in (load_bench), so a file at the limit
// needs at most about 1.4 GB.
constexpr qint64 kLoadLimit = qint64(256) * 1024 * 1024;

// "入力": reads the whole file, tells the operator "File Size:" and the count
// of bytes read, then decodes them from code page 932. An empty file gives an
// empty text. A file whose length is larger than kLoadLimit is refused
// (TooLarge with its size and the limit) before any of it is read; one that
// turns out larger while it is read (a /proc file tells the length 0) is
// refused once kLoadLimit bytes are passed (TooLarge with the limit). Either
// is refused before the size box.
ResultOf<QString> loadText(const QString &path, Notifier &notifier);

// "バイナリ保存": tells the operator the count of captured bytes, then writes
// exactly those bytes, so the file ends where they end.
Result saveCapture(const QString &path, const QByteArray &captured, Notifier &notifier);
